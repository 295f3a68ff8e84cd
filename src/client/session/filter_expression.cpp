/*
 * Parses a filter condition into a tree of nodes that are not changed after parsing, then tests
 * rows against it. tokenize splits the text into names, quoted text, numbers, operators and
 * parentheses. Parser builds the tree by recursive descent: OR binds loosest, then AND, then NOT,
 * then comparisons, IS [NOT] NULL and [NOT] LIKE. matches walks the tree with an Evaluator, which
 * reads field values through the caller's ValueOf, so one parsed expression serves every row.
 * Syntax errors throw DataSetError with the whole condition in the message.
 */
#include "client/session/filter_expression.h"

#include "client/session/dataset_error.h"

#include <QDateTime>
#include <QRegularExpression>

#include <vector>

namespace lumo::client {

struct FilterExpression::Node {
    enum class Kind { And, Or, Not, Compare, IsNull, Like, Field, Literal };
    Kind kind = Kind::Literal;
    QString op;   // comparison operator
    QString name; // field name
    QVariant value;
    bool negated = false; // IS NOT NULL, NOT LIKE
    // A node's children are shared pointers to const, so copies of a node refer to the same
    // subtrees and never change them.
    std::shared_ptr<const Node> left, right;
};

namespace {

using NodePtr = std::shared_ptr<const FilterExpression::Node>;
using Node = FilterExpression::Node;

struct Token {
    enum class Type { Name, Text, Number, Op, LParen, RParen, End };
    Type type = Type::End;
    QString text;
};

std::vector<Token> tokenize(const QString& s)
{
    std::vector<Token> tokens;
    qsizetype i = 0;
    const auto fail = [&s](const QString& why) {
        // Every tokenizing error throws, and the message carries both the whole condition and the
        // reason.
        throw DataSetError(QStringLiteral("过滤条件有误：%1（%2）").arg(s, why));
    };
    while (i < s.size()) {
        const QChar c = s.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString text;
            ++i;
            for (;;) {
                if (i >= s.size())
                    fail(QStringLiteral("引号未结束"));
                if (s.at(i) == c) {
                    if (i + 1 < s.size() && s.at(i + 1) == c) {
                        text += c;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += s.at(i++);
            }
            tokens.push_back({Token::Type::Text, text});
        } else if (c == QLatin1Char('[')) {
            // A bracketed name runs to the first ']', so it may hold spaces or operator characters
            // but never ']' itself.
            const qsizetype end = s.indexOf(QLatin1Char(']'), i);
            if (end < 0)
                fail(QStringLiteral("方括号未结束"));
            tokens.push_back({Token::Type::Name, s.mid(i + 1, end - i - 1)});
            i = end + 1;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < s.size() && s.at(i + 1).isDigit())) {
            const qsizetype start = i;
            while (i < s.size() && (s.at(i).isDigit() || s.at(i) == QLatin1Char('.')))
                ++i;
            tokens.push_back({Token::Type::Number, s.mid(start, i - start)});
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            const qsizetype start = i;
            while (i < s.size() && (s.at(i).isLetterOrNumber() || s.at(i) == QLatin1Char('_')))
                ++i;
            tokens.push_back({Token::Type::Name, s.mid(start, i - start)});
        } else if (c == QLatin1Char('(')) {
            tokens.push_back({Token::Type::LParen, QStringLiteral("(")});
            ++i;
        } else if (c == QLatin1Char(')')) {
            tokens.push_back({Token::Type::RParen, QStringLiteral(")")});
            ++i;
        } else {
            // Two-character operators are tried first, so "<=" is not split into "<" and "=". "!="
            // is stored as "<>", so the evaluator handles only one form.
            static const QStringList ops = {QStringLiteral("<>"), QStringLiteral("!="), QStringLiteral("<="),
                                            QStringLiteral(">="), QStringLiteral("="),  QStringLiteral("<"),
                                            QStringLiteral(">")};
            bool found = false;
            for (const QString& op : ops) {
                if (s.mid(i, op.size()) == op) {
                    tokens.push_back({Token::Type::Op, op == QLatin1String("!=") ? QStringLiteral("<>") : op});
                    i += op.size();
                    found = true;
                    break;
                }
            }
            if (!found)
                fail(QStringLiteral("无法识别“%1”").arg(c));
        }
    }
    // The closing End token lets peek look at the next token at the end of the input without a
    // bounds check.
    tokens.push_back({Token::Type::End, QString()});
    return tokens;
}

class Parser {
public:
    Parser(const QString& text)
        : m_text(text)
        , m_tokens(tokenize(text))
    {
    }

    NodePtr parse()
    {
        NodePtr node = parseOr();
        // Tokens left over after a complete condition, as in "A = 1 B", fail the parse instead of
        // being ignored.
        if (peek().type != Token::Type::End)
            fail();
        return node;
    }

private:
    const Token& peek() const { return m_tokens[m_pos]; }
    Token take() { return m_tokens[m_pos++]; }
    bool keyword(const char* word) const
    {
        // Only Name tokens count, so a quoted 'and' stays text and is never taken as the operator.
        return peek().type == Token::Type::Name && peek().text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    [[noreturn]] void fail() const { throw DataSetError(QStringLiteral("过滤条件有误：%1").arg(m_text)); }

    NodePtr binary(Node::Kind kind, NodePtr left, NodePtr right)
    {
        auto node = std::make_shared<Node>();
        node->kind = kind;
        node->left = std::move(left);
        node->right = std::move(right);
        return node;
    }

    NodePtr parseOr()
    {
        NodePtr left = parseAnd();
        // The loop makes OR left-associative: "A or B or C" becomes Or(Or(A, B), C). AND works the
        // same way below.
        while (keyword("or")) {
            take();
            left = binary(Node::Kind::Or, left, parseAnd());
        }
        return left;
    }

    NodePtr parseAnd()
    {
        NodePtr left = parseNot();
        while (keyword("and")) {
            take();
            left = binary(Node::Kind::And, left, parseNot());
        }
        return left;
    }

    NodePtr parseNot()
    {
        if (keyword("not")) {
            take();
            // NOT recurses, so "not not A" nests. The Not node keeps its operand in left and
            // leaves right empty.
            return binary(Node::Kind::Not, parseNot(), nullptr);
        }
        return parseComparison();
    }

    NodePtr parseComparison()
    {
        if (peek().type == Token::Type::LParen) {
            take();
            NodePtr inner = parseOr();
            if (take().type != Token::Type::RParen)
                fail();
            return inner;
        }
        NodePtr left = parseOperand();
        auto node = std::make_shared<Node>();
        node->left = left;
        if (keyword("is")) {
            take();
            node->kind = Node::Kind::IsNull;
            if (keyword("not")) {
                take();
                node->negated = true;
            }
            if (!keyword("null"))
                fail();
            take();
            return node;
        }
        // After an operand, NOT must be followed by LIKE, so "A not = 1" fails.
        if (keyword("not")) {
            take();
            node->negated = true;
            if (!keyword("like"))
                fail();
        }
        if (keyword("like")) {
            take();
            node->kind = Node::Kind::Like;
            node->right = parseOperand();
            return node;
        }
        if (peek().type != Token::Type::Op)
            return left; // a bare field or value: true when it is true
        node->kind = Node::Kind::Compare;
        node->op = take().text;
        node->right = parseOperand();
        return node;
    }

    NodePtr parseOperand()
    {
        const Token token = take();
        auto node = std::make_shared<Node>();
        node->kind = Node::Kind::Literal;
        switch (token.type) {
        case Token::Type::Text:
            node->value = token.text;
            break;
        case Token::Type::Number:
            // Tokens with a dot become doubles and all others qlonglong. A digit run too long for
            // qlonglong reads as 0.
            node->value = token.text.contains(QLatin1Char('.')) ? QVariant(token.text.toDouble())
                                                                : QVariant(token.text.toLongLong());
            break;
        case Token::Type::Name:
            // true, false and null are matched in any case. Any other name becomes a field that is
            // looked up only during evaluation.
            if (token.text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                node->value = true;
            else if (token.text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
                node->value = false;
            else if (token.text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
                node->value = QVariant();
            else {
                node->kind = Node::Kind::Field;
                node->name = token.text;
            }
            break;
        default:
            fail();
        }
        return node;
    }

    QString m_text;
    std::vector<Token> m_tokens;
    std::size_t m_pos = 0;
};

bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    // Bool counts as a number, so true compares equal to 1.
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

struct Evaluator {
    const FilterExpression::ValueOf& valueOf;
    bool caseInsensitive;
    bool partial;

    QVariant value(const NodePtr& node) const
    {
        if (node->kind == Node::Kind::Field)
            return valueOf(node->name);
        if (node->kind == Node::Kind::Literal)
            return node->value;
        // Logical nodes used as operands give their truth as a bool.
        return truth(node);
    }

    bool truth(const NodePtr& node) const
    {
        switch (node->kind) {
        case Node::Kind::And:
            return truth(node->left) && truth(node->right);
        case Node::Kind::Or:
            return truth(node->left) || truth(node->right);
        case Node::Kind::Not:
            return !truth(node->left);
        case Node::Kind::IsNull:
            return value(node->left).isNull() != node->negated;
        case Node::Kind::Like: {
            const QVariant v = value(node->left);
            // A null value never matches. This holds for NOT LIKE as well, because the function
            // returns before the negation is applied.
            if (v.isNull())
                return false;
            QString pattern = QRegularExpression::escape(value(node->right).toString());
            pattern.replace(QLatin1String("%"), QLatin1String(".*")).replace(QLatin1String("_"), QLatin1String("."));
            // The pattern is anchored, so it must match the whole value and not just a part of it.
            const QRegularExpression re(QRegularExpression::anchoredPattern(pattern),
                                        caseInsensitive ? QRegularExpression::CaseInsensitiveOption
                                                        : QRegularExpression::NoPatternOption);
            return re.match(v.toString()).hasMatch() != node->negated;
        }
        case Node::Kind::Compare:
            return compare(node);
        case Node::Kind::Field:
        case Node::Kind::Literal: {
            const QVariant v = value(node);
            // A bare field or literal is true only when it is non-null and its QVariant::toBool is
            // true.
            return !v.isNull() && v.toBool();
        }
        }
        return false;
    }

    bool compare(const NodePtr& node) const
    {
        const QVariant a = value(node->left);
        const QVariant b = value(node->right);
        // A comparison with a null side is always false, except "<>", which is true when exactly
        // one side is null. So "A = null" never matches, and IS NULL is the way to test for null.
        if (a.isNull() || b.isNull())
            return node->op == QLatin1String("<>") ? a.isNull() != b.isNull() : false;
        // With partial comparing on, "=" against text that ends in '*' becomes a prefix test, so A
        // = 'AB*' matches any value that starts with AB.
        if (partial && node->op == QLatin1String("=") && b.typeId() == QMetaType::QString &&
            b.toString().endsWith(QLatin1Char('*'))) {
            const QString prefix = b.toString().chopped(1);
            return plain(a).startsWith(prefix, caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
        }
        const int c = compareValues(a, b, caseInsensitive);
        if (node->op == QLatin1String("="))
            return c == 0;
        if (node->op == QLatin1String("<>"))
            return c != 0;
        if (node->op == QLatin1String("<"))
            return c < 0;
        if (node->op == QLatin1String(">"))
            return c > 0;
        if (node->op == QLatin1String("<="))
            return c <= 0;
        return c >= 0;
    }

    static QString plain(const QVariant& v)
    {
        // Dates become text here so that a prefix test can match the start of their written form.
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return v.toString();
    }
};

} // namespace

FilterExpression FilterExpression::parse(const QString& text)
{
    FilterExpression expression;
    // Blank text leaves the root empty, and matches then accepts every row.
    if (!text.trimmed().isEmpty())
        expression.m_root = Parser(text).parse();
    return expression;
}

bool FilterExpression::matches(const ValueOf& valueOf, bool caseInsensitive, bool partialCompare) const
{
    if (!m_root)
        return true;
    return Evaluator{valueOf, caseInsensitive, partialCompare}.truth(m_root);
}

int compareValues(const QVariant& a, const QVariant& b, bool caseInsensitive)
{
    // Null sorts before any non-null value, and two nulls compare equal.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    if (isNumber(a) && isNumber(b)) {
        // Both sides are compared as doubles, so 1 and 1.0 are equal.
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // With one number and one text, the text is read as a number, and ok comes only from that
    // read. So "12" against 9 gives 1. Text that is not a number falls through to the comparisons
    // below.
    if (isNumber(a) != isNumber(b)) {
        bool ok = false;
        const double x = isNumber(a) ? a.toDouble() : a.toString().toDouble(&ok);
        const double y = isNumber(b) ? b.toDouble() : b.toString().toDouble(&ok);
        if (ok)
            return x < y ? -1 : (x > y ? 1 : 0);
    }
    // When either side is a date, the other side is read from text, first with seconds and then as
    // an ISO date at midnight.
    if (a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDateTime) {
        const auto asTime = [](const QVariant& v) {
            if (v.typeId() == QMetaType::QDateTime)
                return v.toDateTime();
            const QString s = v.toString();
            QDateTime t = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            return t.isValid() ? t : QDateTime(QDate::fromString(s, Qt::ISODate), QTime(0, 0));
        };
        const QDateTime x = asTime(a), y = asTime(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Otherwise both sides compare as text, and the result is reduced to -1, 0 or 1.
    const int c = a.toString().compare(b.toString(), caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace lumo::client
