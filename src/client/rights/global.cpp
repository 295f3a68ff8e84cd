/*
 * Implements the open-window registry's line updates and the process-wide TGlobal instance.
 */
#include "client/rights/global.h"

namespace lumo::client {

void TShowMDIWindowObj::ShowWindow(int direction, const QString& caption)
{
    // Without a host, shows and closes are ignored.
    if (!m_host)
        return;
    QStringList& lines = m_host->lines();
    if (direction == 1) {
        // A shown caption is stored with three trailing spaces. An existing line is selected again
        // rather than added twice.
        const QString line = caption + QStringLiteral("   ");
        qsizetype index = lines.indexOf(line);
        if (index < 0) {
            lines.append(line);
            index = lines.size() - 1;
        }
        m_host->selectLine(static_cast<int>(index));
    } else if (direction == -1) {
        // Closing compares trimmed text, so the suffix does not matter. Only the first matching
        // line is removed.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines.at(i).trimmed() == caption.trimmed()) {
                lines.removeAt(i);
                break;
            }
        }
    }
}

TGlobal& TGlobal::instance()
{
    static TGlobal global;
    return global;
}

void TGlobal::reset()
{
    // Replaces the rights with a default-constructed object.
    m_rights = TSystemFunctionRight();
}

} // namespace lumo::client
