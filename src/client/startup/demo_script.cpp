/*
 * Runs each non-blank line of a text file as one statement through ExecSQL, then deletes the file
 * so that it runs only once.
 */
#include "client/startup/demo_script.h"

#include "client/session/data_helpers.h"

#include <QFile>
#include <QStringList>

namespace lumo::client {

bool runDemonstrationScript(const QString& path)
{
    // No file means nothing to run, and that counts as success.
    if (!QFile::exists(path))
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    file.close();
    for (const QString& line : lines) {
        if (!line.trimmed().isEmpty())
            ExecSQL(line);
    }
    QFile::remove(path);
    return true;
}

} // namespace lumo::client
