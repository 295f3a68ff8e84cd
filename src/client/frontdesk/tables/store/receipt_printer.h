#pragma once

#include "client/frontdesk/tables/store/receipt_layout.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <stdexcept>

namespace lumo::client {

class ClientDataSet;

// Raised when the settings file cannot be read or the port cannot be opened.
class ReceiptError : public std::runtime_error {
public:
    explicit ReceiptError(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The receipt printer on a serial port. SysConfig.ini lines "name=value" (any section, name in
// any case) give "Title", the port ("ReceiptPort", default /dev/ttyS0) and the wait after each
// line ("ReceiptLineDelay" in ms, default 100).
class TXiaoPiaoPrint {
public:
    // Prints the dataset's rows (aPM, DJ, NSL, SL, cJE) as they are when Print runs.
    TXiaoPiaoPrint(ClientDataSet& dataSet, const QString& defaultTitle, const QString& settingsPath);
    TXiaoPiaoPrint(QList<ReceiptItem> items, const QString& defaultTitle, const QString& settingsPath);

    QString title() const { return m_title; }
    QString portName() const { return m_portName; }
    int lineDelayMs() const { return m_lineDelayMs; }
    // The clock for the time line (tests fix it).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // Opens the port, writes every line of one receipt, closes the port.
    void Print();
    // The lines of the last Print, as sent.
    QList<QByteArray> sentLines() const { return m_sent; }

    static QList<ReceiptItem> itemsOf(ClientDataSet& dataSet);

private:
    void readSettings(const QString& defaultTitle, const QString& settingsPath);

    ClientDataSet* m_dataSet = nullptr;
    QList<ReceiptItem> m_items;
    QString m_title;
    QString m_portName = QStringLiteral("/dev/ttyS0");
    int m_lineDelayMs = 100;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTime(); };
    QList<QByteArray> m_sent;
};

} // namespace lumo::client
