/*
 * Renders a double by a picture pattern. The "0" and "#" after the point set the fewest and most
 * decimals, and zeros past the fewest are trimmed. A lone integer "0" is dropped when the integer
 * part has no "0", and a "," groups digits by three. The sign is added back only when a nonzero
 * digit remains.
 */
#include "client/session/number_format.h"

#include <QRegularExpression>

#include <cmath>

namespace lumo::client {

QString formatNumber(double value, const QString& pattern)
{
    if (pattern.isEmpty())
        return QString::number(value, 'g', 15);
    const qsizetype point = pattern.indexOf(QLatin1Char('.'));
    const QString integerPart = point < 0 ? pattern : pattern.left(point);
    const QString decimalPart = point < 0 ? QString() : pattern.mid(point + 1);
    const bool grouped = integerPart.contains(QLatin1Char(','));
    const int minDecimals = static_cast<int>(decimalPart.count(QLatin1Char('0')));
    const int maxDecimals = minDecimals + static_cast<int>(decimalPart.count(QLatin1Char('#')));

    QString text = QString::number(std::abs(value), 'f', maxDecimals);
    if (maxDecimals > minDecimals) {
        qsizetype keep = text.size();
        const qsizetype dot = text.indexOf(QLatin1Char('.'));
        // With "#,0.##" and 1234.5: "1234.50" is trimmed to "1234.5", then grouped to "1,234.5".
        while (keep > dot + 1 + minDecimals && text.at(keep - 1) == QLatin1Char('0'))
            --keep;
        if (keep == dot + 1)
            keep = dot; // no decimals left: drop the point too
        text.truncate(keep);
    }
    qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot < 0)
        dot = text.size();
    QString digits = text.left(dot);
    if (digits == QLatin1String("0") && !integerPart.contains(QLatin1Char('0')) && dot < text.size())
        digits.clear(); // "#.##" shows .5
    if (grouped) {
        for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
            digits.insert(i, QLatin1Char(','));
    }
    text = digits + text.mid(dot);
    // Testing the digits avoids "-0.00": -0.001 with "0.00" prints "0.00".
    const bool negative = value < 0 && text.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return negative ? QLatin1Char('-') + text : text;
}

QString editPatternOf(const QString& displayPattern)
{
    // Removing the commas keeps the decimal rules, so "#,0.##" edits as "#0.##".
    QString pattern = displayPattern;
    pattern.remove(QLatin1Char(','));
    return pattern;
}

} // namespace lumo::client
