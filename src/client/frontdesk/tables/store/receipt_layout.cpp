#include "client/frontdesk/tables/store/receipt_layout.h"

#include <QStringEncoder>

namespace lumo::client {

namespace {

QByteArray fixed(double value, int decimals)
{
    return QByteArray::number(value, 'f', decimals);
}

QByteArray line(const QByteArray& text)
{
    return text + '\n';
}

// A number in a column of `width` bytes: one space that keeps it apart from the column before,
// then the value with one decimal, or without decimals when that would not fit (1180.0 -> 1180).
QByteArray numberColumn(double value, int width)
{
    QByteArray text = fixed(value, 1);
    if (text.size() > width - 1)
        text = fixed(value, 0);
    return fitWidth(" " + text, width);
}

// Name, quantity, unit price and amount: 15 + 5 + 5 + 6 bytes, the printer's 31. The name
// field holds a blank and seven Chinese characters.
constexpr int kNameWidth = 15;
constexpr int kQuantityWidth = 5;
constexpr int kPriceWidth = 5;
constexpr int kAmountWidth = 6;

} // namespace

QByteArray toGbk(const QString& text)
{
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

QByteArray fitWidth(const QByteArray& gbk, int n)
{
    if (gbk.size() < n)
        return gbk + QByteArray(n - gbk.size(), ' ');
    int cut = 0;
    while (cut < n) {
        // A lead byte of 0x81 or above starts a two-byte character.
        const int width = static_cast<unsigned char>(gbk.at(cut)) >= 0x81 ? 2 : 1;
        if (cut + width > n)
            break;
        cut += width;
    }
    return gbk.left(cut) + QByteArray(n - cut, ' ');
}

QList<QByteArray> receiptLines(const QString& title, const QDateTime& printedAt, const QList<ReceiptItem>& items)
{
    const QByteArray stars = " " + QByteArray(30, '*');
    const QByteArray dashes = " " + QByteArray(30, '-');
    QList<QByteArray> lines{
        line("   " + toGbk(title)),
        line(stars),
        line(toGbk(QStringLiteral(" 时间:") + printedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))),
        line(toGbk(QStringLiteral(" 品名          数量  单价  金额"))),
        line(dashes),
    };
    double quantity = 0;
    double amount = 0;
    for (const ReceiptItem& item : items) {
        quantity += item.quantity;
        amount += item.amount;
        lines.append(line(fitWidth(" " + toGbk(item.name), kNameWidth) + numberColumn(item.quantity, kQuantityWidth) +
                          numberColumn(item.unitPrice * item.factor, kPriceWidth) +
                          numberColumn(item.amount, kAmountWidth)));
    }
    lines.append(line(dashes));
    lines.append(line(toGbk(QStringLiteral(" 数量合计:")) + fixed(quantity, 2)));
    lines.append(line(toGbk(QStringLiteral(" 金额合计:")) + fixed(amount, 2)));
    lines.append(line(stars));
    lines.append(line(" "));
    lines.append(line(" "));
    return lines;
}

} // namespace lumo::client
