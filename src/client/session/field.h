#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <functional>

namespace lumo::client {

class ClientDataSet;
class Field;

enum class FieldType { Unknown, Integer, Float, String, Boolean, DateTime, Blob };

// Data fields travel to and from the server; calculated fields are recomputed in
// OnCalcFields; internal calculated fields are stored with the row and can be sorted on.
enum class FieldKind { Data, Calculated, InternalCalc };

// OnGetText: the text of a field for display (displayText true) or for editing.
using FieldGetText = std::function<QString(const Field& field, bool displayText)>;

// A persistent field definition: what a window or TData declares about a field before the
// dataset opens. Server metadata (table, column, key) fills in when the rows arrive.
struct FieldDef {
    QString name;
    FieldType type = FieldType::Unknown;
    int size = 0;
    FieldKind kind = FieldKind::Data;
    QString displayLabel;
    int displayWidth = 0;
    QString displayFormat;
    QString editFormat;
    bool required = false;
    bool readOnly = false;
    bool visible = true;
    Qt::Alignment alignment; // empty: numbers right, everything else left
    FieldGetText onGetText;

    QString table;
    QString column;
    bool key = false;
    bool fromServer = false;

    bool isNumeric() const { return type == FieldType::Integer || type == FieldType::Float; }
    bool isCalculated() const { return kind != FieldKind::Data; }
    QString label() const { return displayLabel.isEmpty() ? name : displayLabel; }
    Qt::Alignment effectiveAlignment() const;
};

FieldType fieldTypeFromWire(const QString& wireType);
// The value as this field type holds it; empty text is null for every type but text.
QVariant coerceToFieldType(const QVariant& value, FieldType type);
// Dates at midnight travel as "YYYY-MM-DD", others as "YYYY-MM-DD HH:MM:SS".
QVariant toWireValue(const QVariant& value);
QString dateTimeText(const QDateTime& value);

// Accessor for one field of a dataset's current row (or of the row being calculated or
// filtered). Cheap to copy; valid while the dataset keeps its field list.
class Field {
public:
    Field() = default;
    Field(ClientDataSet* dataSet, int index)
        : m_dataSet(dataSet)
        , m_index(index)
    {
    }

    bool isValid() const { return m_dataSet != nullptr && m_index >= 0; }
    int index() const { return m_index; }
    ClientDataSet* dataSet() const { return m_dataSet; }
    FieldDef& def() const;
    QString FieldName() const { return def().name; }
    QString DisplayLabel() const { return def().label(); }
    FieldType DataType() const { return def().type; }

    QVariant Value() const;
    bool IsNull() const;
    QString AsString() const;
    qint64 AsInteger() const;
    double AsFloat() const;
    bool AsBoolean() const;
    QDateTime AsDateTime() const;
    // The value before the row's first change since it was fetched or last applied.
    QVariant OldValue() const;

    // Through OnGetText when one is set, else the display or edit format.
    QString DisplayText() const;
    QString Text() const;

    void SetValue(const QVariant& value) const;
    void SetAsString(const QString& value) const;
    void SetAsInteger(qint64 value) const;
    void SetAsFloat(double value) const;
    void SetAsBoolean(bool value) const;
    void SetAsDateTime(const QDateTime& value) const;
    void Clear() const { SetValue(QVariant()); }

private:
    ClientDataSet* m_dataSet = nullptr;
    int m_index = -1;
};

// The formatted text of a value by the definition's format, without OnGetText.
QString formatFieldValue(const FieldDef& def, const QVariant& value, bool displayText);
QString plainText(const QVariant& value);

} // namespace lumo::client
