#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace lumo::client {

// Save-file questions of the client go through here so that tests can answer them: a queued
// answer is returned without showing a dialog (an empty name means "cancelled").
class FileDialog {
public:
    struct Answer {
        QString fileName;
        int filterIndex = 0; // index into the filters offered
    };

    // Returns the chosen name (empty when cancelled) and the index of the chosen filter.
    static QString getSaveFileName(QWidget* parent, const QString& caption, const QString& suggestedName,
                                   const QStringList& filters, int* filterIndex = nullptr);

    static void setNextAnswer(const QString& fileName, int filterIndex = 0);
    static void clear();

private:
    static QList<Answer>& queue();
};

} // namespace lumo::client
