#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>
#include <utility>

namespace lumo::test {

// Answers modal dialogs in order: each step waits until the dialog named `objectName` is the
// active modal widget and then acts on it (fills fields, clicks a button).
class DialogScript : public QObject {
public:
    using Step = std::function<void(QWidget* dialog)>;

    DialogScript()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start();
    }
    void on(const QString& objectName, Step step) { m_steps.emplace_back(objectName, std::move(step)); }
    bool finished() const { return m_steps.empty(); }
    QStringList seen() const { return m_seen; }

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || m_steps.empty() || modal == m_last)
            return;
        m_seen.append(modal->objectName());
        if (modal->objectName() != m_steps.front().first) {
            // An unexpected dialog would hang the test: close it and let the test fail on what it shows.
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            return;
        }
        m_last = modal;
        Step step = std::move(m_steps.front().second);
        m_steps.pop_front();
        // Run outside this timer's handler: a step that opens the next dialog (opening a table
        // goes on to ordering) waits in that dialog's loop, where this timer must fire again.
        QTimer::singleShot(0, this, [this, dialog = QPointer<QWidget>(modal), step = std::move(step)] {
            if (dialog)
                step(dialog);
            if (m_last == dialog)
                m_last = nullptr;
        });
    }

    QTimer m_timer;
    std::deque<std::pair<QString, Step>> m_steps;
    QStringList m_seen;
    QWidget* m_last = nullptr;
};

} // namespace lumo::test
