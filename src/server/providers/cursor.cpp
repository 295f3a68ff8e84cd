/*
 * Streams a prepared query's rows to the client in packets, keeping one row read ahead so it is
 * known whether more remain. The constructor steps to the first row and builds the field list from
 * the cache or from that row. fetch writes rows until the count or the rows run out, and advance
 * drops the statement at the end.
 */
#include "server/providers/cursor.h"

#include "common/frame.h"
#include "server/providers/result_set.h"

namespace lumo::server::providers {

Cursor::Cursor(QString provider, engine::Statement statement, FieldListCache* fields)
    : m_provider(std::move(provider))
    , m_statement(std::move(statement))
{
    // The first row is read before the field list is built, so the description can use its values.
    m_haveAhead = m_statement.step();
    if (fields) {
        m_fields = protocol::encodedItem(fields->encodedFields(m_statement, m_haveAhead));
    } else if (m_haveAhead) {
        const QCborArray first = currentRow(m_statement);
        m_fields = describeFields(m_statement, &first);
    } else {
        m_fields = describeFields(m_statement);
    }
    if (!m_haveAhead) {
        m_eof = true;
        m_statement = engine::Statement();
    }
}

bool Cursor::advance()
{
    m_haveAhead = !m_eof && m_statement.step();
    if (!m_haveAhead) {
        m_eof = true;
        m_statement = engine::Statement(); // release the read snapshot at once
    }
    return m_haveAhead;
}

QCborValue Cursor::fetch(qint64 count, ReplyBudget* budget)
{
    QByteArray rows;
    qint64 taken = 0;
    while ((count < 0 || taken < count) && m_haveAhead) {
        qint64 bytes = 0;
        appendCurrentRow(m_statement, &rows, &bytes);
        if (budget)
            budget->charge(bytes);
        ++taken;
        advance();
    }
    // The array's head goes in front once the number of rows is known.
    QByteArray array;
    // A CBOR array's head carries its length, so it is written only once the rows are counted.
    protocol::appendCborHead(&array, protocol::CborArray, static_cast<quint64>(taken));
    array.append(rows);
    return protocol::encodedItem(std::move(array));
}

} // namespace lumo::server::providers
