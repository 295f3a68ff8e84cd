#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace lumo::client {

// One dish line of a receipt.
struct ReceiptItem {
    QString name; // aPM
    double quantity = 0;
    double unitPrice = 0;
    double factor = 1; // NSL
    double amount = 0; // cJE
};

// The printer speaks GBK: a Chinese character is two bytes, and every width counts bytes.
QByteArray toGbk(const QString& text);

// The first n bytes of a GBK text, or the text padded with blanks to n bytes. A cut never
// splits a two-byte character: the half that would not fit becomes a blank.
QByteArray fitWidth(const QByteArray& gbk, int n);

// Every line of the receipt, each ended by one line feed.
QList<QByteArray> receiptLines(const QString& title, const QDateTime& printedAt, const QList<ReceiptItem>& items);

} // namespace lumo::client
