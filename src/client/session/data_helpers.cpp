/*
 * Runs one-off statements through ClientDataSet, either on a dataset the caller passes or on a
 * pooled one from the current TData, which TempScope closes on every exit. Each query helper
 * resets the dataset's command and parameters, so a work dataset passed in loses its earlier query
 * and is left closed. The rest converts text and numbers for entry forms, where unparsable or
 * non-finite values become 0.
 */
#include "client/session/data_helpers.h"

#include "client/session/dataset_error.h"
#include "client/session/server_connection.h"
#include "client/session/tdata.h"

#include <QRegularExpression>
#include <QSysInfo>

#include <algorithm>
#include <stdexcept>

#include <cmath>

namespace lumo::client {

namespace {

// Closes a pooled dataset however the helper ends.
class TempScope {
public:
    // The constructor throws when there is no TData, so the destructor never sees an unset
    // pointer. Copying is blocked so Close runs once.
    TempScope()
        : m_dataSet(GetTempDataSet())
    {
    }
    ~TempScope() { m_dataSet->Close(); }
    TempScope(const TempScope&) = delete;
    TempScope& operator=(const TempScope&) = delete;
    ClientDataSet& operator*() const { return *m_dataSet; }
    ClientDataSet* operator->() const { return m_dataSet; }

private:
    ClientDataSet* m_dataSet;
};

// Closing first discards any earlier result before the new command and parameters go in.
void openWith(ClientDataSet& dataSet, const QString& sql, const QVariantList& params)
{
    dataSet.Close();
    dataSet.SetCommandText(sql);
    dataSet.SetParams(params);
    dataSet.Open();
}

// Gives an invalid QVariant for no row or no column. It closes work afterwards so the dataset is
// ready for the next query.
QVariant firstValue(ClientDataSet& work, const QString& sql, const QVariantList& params)
{
    openWith(work, sql, params);
    const QVariant value = work.IsEmpty() || work.FieldCount() == 0 ? QVariant() : work.Fields(0).Value();
    work.Close();
    return value;
}

} // namespace

ClientDataSet* GetTempDataSet()
{
    TData* data = TData::current();
    if (!data)
        throw DataSetError(QStringLiteral("数据模块尚未建立"));
    return data->GetTempDataSet();
}

// Errors derived from std::exception become false. After a failure the dataset may be closed with
// the new command already set.
bool OpenSQL(ClientDataSet& dataSet, const QString& sql, bool open, const QVariantList& params)
{
    try {
        dataSet.Close();
        dataSet.SetCommandText(sql);
        dataSet.SetParams(params);
        if (open)
            dataSet.Open();
        else
            dataSet.Execute();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool ExecSQL(const QString& sql, const QVariantList& params)
{
    try {
        TempScope temp;
        temp->SetCommandText(sql);
        temp->SetParams(params);
        temp->Execute();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The column's type is read even without a row, so an empty result over a text column gives "" and
// over a numeric one 0. The value is copied out before TempScope closes the dataset.
QVariant QueryValue(const QString& sql, const QVariantList& params)
{
    TempScope temp;
    openWith(*temp, sql, params);
    if (temp->FieldCount() == 0)
        return QVariant();
    const Field field = temp->Fields(0);
    if (!temp->IsEmpty())
        return field.Value();
    switch (field.DataType()) {
    case FieldType::String:
        return QString();
    case FieldType::Integer:
    case FieldType::Float:
    case FieldType::Boolean:
        return 0;
    default:
        return QVariant();
    }
}

// The i-th name receives the i-th column, and extra names or extra columns are ignored. Edit is
// called only when target is not already editing or inserting, so a pending insert stays an
// insert.
bool FillFieldsFromSQL(const QString& sql, ClientDataSet& target, const QString& fields, bool clearIfEmpty,
                       const QVariantList& params)
{
    const QStringList names = fields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const auto editing = [&target] {
        if (target.State() != DataSetState::Edit && target.State() != DataSetState::Insert)
            target.Edit();
    };
    TempScope temp;
    openWith(*temp, sql, params);
    if (temp->IsEmpty()) {
        if (clearIfEmpty) {
            editing();
            for (const QString& name : names) {
                const Field field = target.FieldByName(name);
                field.SetValue(field.def().isNumeric() ? QVariant(0) : QVariant(QString()));
            }
        }
        return false;
    }
    editing();
    for (qsizetype i = 0; i < names.size() && i < temp->FieldCount(); ++i)
        target.FieldByName(names.at(i)).SetValue(temp->Fields(static_cast<int>(i)).Value());
    return true;
}

void FillStringsFromSQL(QStringList& list, const QString& sql, ClientDataSet& work, const QVariantList& params)
{
    list.clear();
    openWith(work, sql, params);
    // Walks with First/Next until Eof, then closes work so its rows are not kept.
    for (work.First(); !work.Eof(); work.Next())
        list.append(work.Fields(0).AsString());
    work.Close();
}

// Sums flag*sl over rows dated up to and including date. No rows give SQL null, which
// VarToFloatDef turns into 0.
double StockQty(qint64 goodsId, const QString& date, qint64 warehouseId, ClientDataSet& work)
{
    return VarToFloatDef(
        firstValue(work,
                   QStringLiteral("select sum(flag*sl) as qty from Inv_ItemList where 1=1 and hpid = ? "
                                  "and RQ <= ? and CKID = ?"),
                   {goodsId, date, warehouseId}));
}

double AvgInPrice(qint64 goodsId, const QString& date, qint64 warehouseId, ClientDataSet& work)
{
    // Goods never bought divide 0 by 0: no number, which counts as 0.
    const QVariant value = firstValue(work,
                                      QStringLiteral("select sum(sl*dj)/sum(sl) from Inv_ItemList where flag=1 and "
                                                     "hpid = ? and RQ <= ? and CKID = ?"),
                                      {goodsId, date, warehouseId});
    // Rounds to two decimals through text: 12.3456 becomes "12.35", which gives 12.35.
    return QString::number(VarToFloatDef(value), 'f', 2).toDouble();
}

double CostPrice(const QString& method, qint64 goodsId, const QString& date, ClientDataSet& work, qint64 warehouseId)
{
    if (method == QLatin1String("YDJQPJ"))
        return AvgInPrice(goodsId, date, warehouseId, work);
    return 0.0;
}

// Returns early if a field object or a definition already exists, so a second call changes
// nothing. The dataset is closed before the definition is added, so the caller reopens it. Errors
// are rethrown as DataSetError with the same message.
void EnsureField(const QString& name, ClientDataSet& dataSet, EnsureKind kind, FieldType type)
{
    if (dataSet.FindField(name).isValid() || dataSet.FindFieldDef(name))
        return;
    try {
        dataSet.Close();
        FieldDef def;
        def.name = name;
        def.displayLabel = name;
        def.type = kind == EnsureKind::Lookup ? FieldType::String : type;
        def.kind = kind == EnsureKind::Data ? FieldKind::Data : FieldKind::Calculated;
        dataSet.AddFieldDef(def);
    } catch (const std::exception& error) {
        throw DataSetError(QString::fromUtf8(error.what()));
    }
}

void SaveDataSetEvents(const ClientDataSet& dataSet, DataSetEvents& events)
{
    events = dataSet.SaveEvents();
}

void RestoreDataSetEvents(ClientDataSet& dataSet, const DataSetEvents& events)
{
    dataSet.RestoreEvents(events);
}

void ClearDataSetEvents(ClientDataSet& dataSet)
{
    dataSet.RestoreEvents({});
}

QString PadNumber(int width, qint64 value)
{
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

// Each run of digits is padded or cut to exactly width, keeping its rightmost digits, and other
// characters pass through. With width 3, "A7-12345" gives "A007-345".
QString ZeroPad(const QString& text, int width)
{
    QString result;
    qsizetype i = 0;
    while (i < text.size()) {
        if (!text.at(i).isDigit()) {
            result += text.at(i++);
            continue;
        }
        const qsizetype start = i;
        while (i < text.size() && text.at(i).isDigit())
            ++i;
        const QString run = text.mid(start, i - start);
        result += run.size() > width ? run.right(width) : run.rightJustified(width, QLatin1Char('0'));
    }
    return result;
}

// One trailing empty piece is dropped, so "a,b," gives [a,b], while "a,,b" keeps its empty middle
// piece.
std::optional<QStringList> SplitString(const QString& text, const QString& separator)
{
    if (text.isEmpty() || separator.isEmpty())
        return std::nullopt;
    QStringList pieces = text.split(separator);
    if (!pieces.isEmpty() && pieces.last().isEmpty())
        pieces.removeLast();
    return pieces;
}

// Commas are removed and blank text counts as zero: "0.00" and "" are zero, while "1,000" and
// "abc" are not.
bool IsZeroText(const QString& text)
{
    QString plain = text;
    plain.remove(QLatin1Char(','));
    plain = plain.trimmed();
    if (plain.isEmpty())
        return true;
    bool ok = false;
    const double value = plain.toDouble(&ok);
    return ok && value == 0.0;
}

// Skips leading characters that are neither digits nor ",", then removes commas: "XS2024,001"
// becomes "2024001", which gives 2024001. Text that then fails to parse gives 0 without setting
// formatError.
qint64 DocNoNumber(const QString& documentNumber, bool* formatError)
{
    if (formatError)
        *formatError = documentNumber.isEmpty();
    qsizetype start = 0;
    while (start < documentNumber.size() && !documentNumber.at(start).isDigit() &&
           documentNumber.at(start) != QLatin1Char(','))
        ++start;
    QString digits = documentNumber.mid(start);
    digits.remove(QLatin1Char(','));
    return digits.toLongLong();
}

QDate FirstDayOfMonth(const QDate& date)
{
    return QDate(date.year(), date.month(), 1);
}

QString RepeatString(const QString& text, int count)
{
    return count > 0 ? text.repeated(count) : QString();
}

// Invalid, null, unparsable, NaN and infinite values all give 0.
double VarToFloatDef(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return 0.0;
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok && std::isfinite(number) ? number : 0.0;
}

double RoundTo(double value, int decimals)
{
    // decimals is held to 0..15, so a negative count rounds to whole numbers.
    const double scale = std::pow(10.0, std::clamp(decimals, 0, 15));
    // 15 significant digits drop the binary noise (2.675 * 100 = 267.4999...) before rounding.
    return std::round(QString::number(value * scale, 'g', 15).toDouble()) / scale;
}

QString NumberWord(const QString& digit)
{
    static const QString words = QStringLiteral("一二三四五六七八九");
    if (digit.size() == 1 && digit.at(0) >= QLatin1Char('1') && digit.at(0) <= QLatin1Char('9'))
        return words.at(digit.at(0).unicode() - '1');
    return QStringLiteral("0");
}

qint64 NextTableID(const QString& table)
{
    // A table name cannot be bound as a parameter, so only identifier-shaped names are pasted into
    // the SQL text. Max over an empty table is null, which gives 1.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plainName.match(table).hasMatch())
        throw std::invalid_argument("not a table name");
    const QString key = table == QLatin1String("pub_ItemType") ? QStringLiteral("ItemType") : QStringLiteral("ID");
    const QVariant next = QueryValue(QStringLiteral("select Max(%1)+1 from %2").arg(key, table));
    return next.isNull() || !next.isValid() || next.toString().isEmpty() ? 1 : next.toLongLong();
}

QString ItemTypeByName(const QString& name)
{
    TempScope work;
    // Only the first matching row is used.
    openWith(*work, QStringLiteral(" select  ItemType from Pub_ItemType where TypeName = ?"), {name});
    return work->IsEmpty() ? QString() : work->Fields(0).AsString();
}

qint64 VarToIntRound(const QVariant& value)
{
    return qRound64(VarToFloatDef(value));
}

QString VarToNumText(const QVariant& value)
{
    return QString::number(VarToFloatDef(value), 'g', 15);
}

double TextToFloat(const QString& text)
{
    QString plain = text;
    plain.remove(QLatin1Char(','));
    return plain.trimmed().toDouble();
}

QString ComputerName()
{
    const QString name = QSysInfo::machineHostName();
    if (name.isEmpty())
        throw DataSetError(QStringLiteral("无法取得计算机名"));
    return name;
}

bool KeyPressNumeric(QChar* key)
{
    const QChar c = *key;
    // QChar(8) is backspace, let through so the box can still delete.
    if (c == QChar(8) || c == QLatin1Char('-') || c == QLatin1Char('.') ||
        (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
        return true;
    *key = QChar();
    return false;
}

int FindGridColumn(const QStringList& columnFields, const QString& name)
{
    // A blank or whitespace name never matches, not even a blank column name.
    if (name.trimmed().isEmpty())
        return -1;
    for (qsizetype i = 0; i < columnFields.size(); ++i) {
        if (columnFields.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace lumo::client
