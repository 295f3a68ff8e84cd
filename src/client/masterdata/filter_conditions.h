#pragma once

#include "client/session/field.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace lumo::client {

class ClientDataSet;

// One line of the universal filter: "link;field;operator;value;" where link 0 is "and" and 1
// is "or" (ignored on the first line).
struct FilterCondition {
    bool orLink = false;
    QString field;
    int op = 0;
    QString value;

    QString line() const;
};

enum FilterOperator {
    OpEqual = 0,
    OpNotEqual,
    OpGreater,
    OpGreaterEqual,
    OpLess,
    OpLessEqual,
    OpStartsWith,
    OpNotStartsWith,
    OpEndsWith,
    OpNotEndsWith,
    OpContains,
    OpNotContains,
};

std::optional<FilterCondition> parseFilterLine(const QString& line);
QList<FilterCondition> parseFilterLines(const QStringList& lines);
QString filterOperatorCaption(int op);
// The operators a field type offers; none for blobs.
QList<int> filterOperatorsFor(FieldType type);
// Whether the value can be read as the field type's value; a condition is refused when not,
// so that filtering never meets a value it cannot compare.
bool filterValueValid(FieldType type, const QString& value);

bool testFilterCondition(const Field& field, const FilterCondition& condition);
// Conditions combined strictly from left to right: an "or" line after an accepted row and an
// "and" line after a rejected one end the walk.
bool acceptsRow(ClientDataSet& dataSet, const QList<FilterCondition>& conditions);

// Condition lines of the session, per dataset (owner name + "." + dataset name).
class FilterStore {
public:
    static QString keyFor(const ClientDataSet& dataSet);
    static QStringList lines(const QString& key);
    static void setLines(const QString& key, const QStringList& lines);
    static void clear();
};

// Puts the conditions on the dataset as its record filter; none removes the filter.
void applyFilterConditions(ClientDataSet& dataSet, const QList<FilterCondition>& conditions);

} // namespace lumo::client
