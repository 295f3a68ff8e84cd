/*
 * Answers save-file questions from a static queue filled by setNextAnswer, first in first out.
 * When the queue is empty, Qt's own dialog is shown instead.
 */
#include "client/masterdata/file_dialog.h"

#include <QFileDialog>

namespace lumo::client {

QList<FileDialog::Answer>& FileDialog::queue()
{
    // Function-local static, created on first use and shared by every caller until clear empties
    // it.
    static QList<Answer> answers;
    return answers;
}

void FileDialog::setNextAnswer(const QString& fileName, int filterIndex)
{
    queue().append({fileName, filterIndex});
}

void FileDialog::clear()
{
    queue().clear();
}

QString FileDialog::getSaveFileName(QWidget* parent, const QString& caption, const QString& suggestedName,
                                    const QStringList& filters, int* filterIndex)
{
    if (!queue().isEmpty()) {
        const Answer answer = queue().takeFirst();
        if (filterIndex)
            *filterIndex = answer.filterIndex;
        return answer.fileName;
    }
    // The first filter is preselected. If the chosen filter cannot be found, index 0 is reported.
    // The dialog does not ask before overwriting a file.
    QString selected = filters.value(0);
    const QString name =
        QFileDialog::getSaveFileName(parent, caption, suggestedName, filters.join(QStringLiteral(";;")), &selected,
                                     QFileDialog::DontConfirmOverwrite);
    if (filterIndex)
        *filterIndex = std::max(0, static_cast<int>(filters.indexOf(selected)));
    return name;
}

} // namespace lumo::client
