/*
 * Parses the two texts of a multiple choice: the bracketed ID list, and a name followed by its
 * bracketed ID.
 */
#include "client/masterdata/choice_texts.h"

namespace lumo::client {

QStringList presetIds(const QString& preset)
{
    if (preset.size() < 2)
        return {};
    QStringList ids;
    for (const QString& id : preset.mid(1, preset.size() - 2).split(QLatin1Char(',')))
        ids.append(id.trimmed());
    ids.removeAll(QString());
    return ids;
}

void splitChoice(const QString& entry, QString* name, QString* id)
{
    // Uses the last "(", so "A(b)(12)" gives name "A(b)" and id "12".
    const qsizetype open = entry.lastIndexOf(QLatin1Char('('));
    *name = open < 0 ? entry : entry.left(open);
    *id = open < 0 ? QString() : entry.mid(open + 1, entry.size() - open - 2);
}

} // namespace lumo::client
