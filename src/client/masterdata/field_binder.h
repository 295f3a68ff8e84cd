#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;
class QComboBox;
class QGroupBox;

namespace lumo::client {

class ClientDataSet;

// Data-aware editors without a component pack: each bound editor shows its field of the
// dataset's current row and writes back what the person types, putting the row into edit
// first. Supports QLineEdit, QCheckBox, QComboBox (text, or a lookup of key -> shown name)
// QDateEdit and radio groups.
class FieldBinder : public QObject {
    Q_OBJECT
public:
    struct Binding {
        QPointer<QWidget> editor;
        QString field;
        // Lookup combos: the values stored for each entry.
        QList<QVariant> keys;
    };

    explicit FieldBinder(QObject* parent = nullptr);

    void setDataSet(ClientDataSet* dataSet);
    ClientDataSet* dataSet() const { return m_dataSet; }
    void bind(QWidget* editor, const QString& field);
    // A combo listing `names` that stores the matching entry of `keys` in the field.
    void bindLookup(QComboBox* combo, const QString& field, const QList<QVariant>& keys, const QStringList& names);
    // A radio group: the group box's radio buttons, in order, store the matching entry of `keys`.
    void bindRadioGroup(QGroupBox* group, const QString& field, const QList<QVariant>& keys);
    const QList<Binding>& bindings() const { return m_bindings; }
    // Re-reads every editor from the current row.
    void refresh();

signals:
    // A bound field was changed through its editor.
    void fieldEdited(const QString& field);

private:
    void write(const Binding& binding, const QVariant& value);
    void show(const Binding& binding);

    ClientDataSet* m_dataSet = nullptr;
    QList<Binding> m_bindings;
    QList<QMetaObject::Connection> m_dataSetConnections;
    bool m_updating = false;
};

} // namespace lumo::client
