/*
 * Reads the receipt settings from a name=value file when the object is built, and on Print gathers
 * the items, lays them out with receiptLines and writes them one line at a time to a serial port.
 * Items come either from a dataset, read only when Print runs, or from the list given to the
 * constructor. Both constructors read the settings and throw ReceiptError if the file cannot be
 * opened, so an object that exists always has a title. m_sent holds the lines of the last Print.
 */
#include "client/frontdesk/tables/store/receipt_printer.h"

#include "client/session/client_dataset.h"

#include <QFile>
#include <QSerialPort>
#include <QThread>

namespace lumo::client {

// The QString is kept next to what(), so callers get the message without converting it back from
// std::string.
ReceiptError::ReceiptError(const QString& message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

TXiaoPiaoPrint::TXiaoPiaoPrint(ClientDataSet& dataSet, const QString& defaultTitle, const QString& settingsPath)
    : m_dataSet(&dataSet)
{
    readSettings(defaultTitle, settingsPath);
}

TXiaoPiaoPrint::TXiaoPiaoPrint(QList<ReceiptItem> items, const QString& defaultTitle, const QString& settingsPath)
    : m_items(std::move(items))
{
    readSettings(defaultTitle, settingsPath);
}

void TXiaoPiaoPrint::readSettings(const QString& defaultTitle, const QString& settingsPath)
{
    QFile file(settingsPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw ReceiptError(QStringLiteral("无法打开文件 %1：%2").arg(settingsPath, file.errorString()));
    QString title;
    // Lines are split on '\n' only, and trimming removes a trailing '\r'. Lines without '=', such
    // as section headers, are skipped.
    for (const QString& raw : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const qsizetype eq = raw.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString name = raw.left(eq).trimmed();
        const QString value = raw.mid(eq + 1).trimmed();
        // The first non-empty Title wins, while a later ReceiptPort or ReceiptLineDelay overrides
        // an earlier one. An empty value keeps the default. A delay that is not a number reads as
        // 0, and a negative one is raised to 0.
        if (name.compare(QLatin1String("Title"), Qt::CaseInsensitive) == 0 && title.isEmpty())
            title = value;
        else if (name.compare(QLatin1String("ReceiptPort"), Qt::CaseInsensitive) == 0 && !value.isEmpty())
            m_portName = value;
        else if (name.compare(QLatin1String("ReceiptLineDelay"), Qt::CaseInsensitive) == 0 && !value.isEmpty())
            m_lineDelayMs = qMax(0, value.toInt());
    }
    m_title = title.isEmpty() ? defaultTitle : title;
}

QList<ReceiptItem> TXiaoPiaoPrint::itemsOf(ClientDataSet& dataSet)
{
    QList<ReceiptItem> items;
    if (!dataSet.Active())
        return items;
    // The current record is saved and then restored only if it was positive. Disabling the
    // controls stops bound grids from following each step of the walk.
    const int keep = dataSet.RecNo();
    dataSet.DisableControls();
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        items.append(
            {dataSet.FieldByName(QStringLiteral("aPM")).AsString(), dataSet.FieldByName(QStringLiteral("SL")).AsFloat(),
             dataSet.FieldByName(QStringLiteral("DJ")).AsFloat(), dataSet.FieldByName(QStringLiteral("NSL")).AsFloat(),
             dataSet.FieldByName(QStringLiteral("cJE")).AsFloat()});
    }
    if (keep > 0)
        dataSet.SetRecNo(keep);
    dataSet.EnableControls();
    return items;
}

void TXiaoPiaoPrint::Print()
{
    // An inactive dataset gives no items, and the receipt then prints with zero totals.
    const QList<ReceiptItem> items = m_dataSet ? itemsOf(*m_dataSet) : m_items;
    QSerialPort port;
    port.setPortName(m_portName);
    port.setReadBufferSize(4096);
    if (!port.open(QIODevice::ReadWrite))
        throw ReceiptError(QStringLiteral("小票打印机安装错误，打开端口错误！"));
    // Line settings a pseudo-terminal cannot take (RTS, DTR) fail harmlessly; like the
    // writes, they are not checked.
    port.setBaudRate(QSerialPort::Baud9600);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::SoftwareControl);
    port.setDataTerminalReady(true);
    port.setRequestToSend(true);
    port.clear(QSerialPort::AllDirections);
    port.clearError();

    // This runs only after the port has opened, so a failed open leaves the previous lines in
    // m_sent.
    m_sent.clear();
    for (const QByteArray& line : receiptLines(m_title, m_clock(), items)) {
        port.write(line);
        // Each line waits up to one second to drain and then sleeps the delay. A receipt has 12
        // fixed lines plus one per item, so 3 items at the default 100 ms take at least 1.5 s.
        port.waitForBytesWritten(1000);
        if (m_lineDelayMs > 0)
            QThread::msleep(static_cast<unsigned long>(m_lineDelayMs));
        m_sent.append(line);
    }
    port.close();
}

} // namespace lumo::client
