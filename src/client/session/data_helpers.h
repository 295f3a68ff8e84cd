#pragma once

#include "client/session/client_dataset.h"

#include <QDate>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace lumo::client {

// Shared statement helpers. Values a person typed go in `params`, bound to "?" in order.
// The ones without a dataset argument work on the process's TData (TData::current()).

ClientDataSet* GetTempDataSet();
// Closes the dataset and sets its command; opens it (open) or runs it as a statement.
// False on any error, which is swallowed.
bool OpenSQL(ClientDataSet& dataSet, const QString& sql, bool open, const QVariantList& params = {});
// Runs a statement; false on any error (no message).
bool ExecSQL(const QString& sql, const QVariantList& params = {});
// First column of the first row; without a row "" for a text column, 0 for a numeric or
// boolean one, null otherwise.
QVariant QueryValue(const QString& sql, const QVariantList& params = {});
// Copies the first row's columns into the listed fields (";"-separated) of target, entering
// edit state when needed. Without a row: with clearIfEmpty the fields get 0 or "" ; false.
bool FillFieldsFromSQL(const QString& sql, ClientDataSet& target, const QString& fields, bool clearIfEmpty,
                       const QVariantList& params = {});
// The first column of every row.
void FillStringsFromSQL(QStringList& list, const QString& sql, ClientDataSet& work, const QVariantList& params = {});

double StockQty(qint64 goodsId, const QString& date, qint64 warehouseId, ClientDataSet& work);
double AvgInPrice(qint64 goodsId, const QString& date, qint64 warehouseId, ClientDataSet& work);
// The moving weighted average ("YDJQPJ"); 0 for any other costing method.
double CostPrice(const QString& method, qint64 goodsId, const QString& date, ClientDataSet& work, qint64 warehouseId);

// If the dataset has no such field: close it and declare one (label = name). A lookup field
// is declared as a calculated text field.
enum class EnsureKind { Data, Calculated, Lookup };
void EnsureField(const QString& name, ClientDataSet& dataSet, EnsureKind kind, FieldType type);

void SaveDataSetEvents(const ClientDataSet& dataSet, DataSetEvents& events);
void RestoreDataSetEvents(ClientDataSet& dataSet, const DataSetEvents& events);
void ClearDataSetEvents(ClientDataSet& dataSet);

// --- values and text
QString PadNumber(int width, qint64 value);
QString ZeroPad(const QString& text, int width);
std::optional<QStringList> SplitString(const QString& text, const QString& separator);
bool IsZeroText(const QString& text);
// The number from the first digit or "," on; *formatError set for an empty text (the caller
// shows "单号格式错误！").
qint64 DocNoNumber(const QString& documentNumber, bool* formatError = nullptr);
QDate FirstDayOfMonth(const QDate& date);
QString RepeatString(const QString& text, int count);
double VarToFloatDef(const QVariant& value);
qint64 VarToIntRound(const QVariant& value);
QString VarToNumText(const QVariant& value);
double TextToFloat(const QString& text);
QString ComputerName();
// Rounds as the display formatter does: half away from zero on the decimal value, so 2.675
// gives 2.68 although its binary form lies just below.
double RoundTo(double value, int decimals);
// The word of an audit level: "1" -> "一" ... "9" -> "九"; anything else "0".
QString NumberWord(const QString& digit);
// The next free key of a table: max + 1 of ItemType for pub_ItemType, of ID for any other;
// 1 for an empty table. Throws for a name that is not a plain table name.
qint64 NextTableID(const QString& table);
// The code of the goods category with this name; empty when there is none.
QString ItemTypeByName(const QString& name);
// Number boxes: backspace, "-", "." and digits pass; anything else is cleared (returns false
// so the caller can beep).
bool KeyPressNumeric(QChar* key);
// The first of the grid's column field names equal to name ignoring case; -1 for none.
int FindGridColumn(const QStringList& columnFields, const QString& name);

} // namespace lumo::client
