#include "server/providers/cursor.h"

#include "server/providers/result_set.h"

namespace lumo::server::providers {

Cursor::Cursor(QString provider, engine::Statement statement)
    : m_provider(std::move(provider))
    , m_statement(std::move(statement))
{
    m_haveAhead = m_statement.step();
    if (m_haveAhead)
        m_ahead = currentRow(m_statement, &m_aheadBytes);
    m_fields = describeFields(m_statement, m_haveAhead ? &m_ahead : nullptr);
    if (!m_haveAhead) {
        m_eof = true;
        m_statement = engine::Statement();
    }
}

bool Cursor::advance()
{
    m_haveAhead = !m_eof && m_statement.step();
    m_aheadBytes = 0;
    if (m_haveAhead) {
        m_ahead = currentRow(m_statement, &m_aheadBytes);
    } else {
        m_eof = true;
        m_ahead = QCborArray();
        m_statement = engine::Statement(); // release the read snapshot at once
    }
    return m_haveAhead;
}

QCborArray Cursor::fetch(qint64 count, ReplyBudget* budget)
{
    QCborArray rows;
    while ((count < 0 || rows.size() < count) && m_haveAhead) {
        if (budget)
            budget->charge(m_aheadBytes);
        rows.append(std::move(m_ahead));
        advance();
    }
    return rows;
}

} // namespace lumo::server::providers
