#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace lumo::client {

// A dataset filter such as "ZT = 1 and (MC = '张*' or BH >= '0100')": comparisons
// (= <> != < > <= >=), LIKE with % and _, IS [NOT] NULL, AND, OR, NOT and parentheses over
// field names (plain or in brackets), quoted texts, numbers, TRUE, FALSE and NULL. With
// partial compare, a quoted text ending in "*" compared with "=" matches by prefix.
class FilterExpression {
public:
    struct Node;
    using ValueOf = std::function<QVariant(const QString& field)>;

    FilterExpression() = default;
    // Throws DataSetError on a syntax error.
    static FilterExpression parse(const QString& text);

    bool isEmpty() const { return !m_root; }
    bool matches(const ValueOf& valueOf, bool caseInsensitive, bool partialCompare) const;

private:
    std::shared_ptr<const Node> m_root;
};

// Orders two field values: nulls first, numbers by value, texts by text, dates by time.
int compareValues(const QVariant& a, const QVariant& b, bool caseInsensitive);

} // namespace lumo::client
