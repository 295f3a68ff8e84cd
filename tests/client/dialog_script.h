#pragma once

#include "client/masterdata/com_edit.h"
#include "client/masterdata/com_jbzl.h"
#include "client/ui/modal_runner.h"

#include <QDialog>
#include <QStringList>

#include <deque>
#include <functional>
#include <utility>

namespace lumo::test {

// Answers the windows the client opens, in order, through the modal runner: each step gets the
// window named `objectName`, shown, and acts on it (fills fields, clicks a button). A window
// still open after its step, or one the script did not expect, is cancelled, so the test fails
// on what it shows instead of hanging.
class DialogScript {
public:
    using Step = std::function<void(QWidget* dialog)>;

    DialogScript()
    {
        client::ModalRunner::set([this](QDialog& dialog) { return run(dialog); });
    }
    ~DialogScript() { client::ModalRunner::set({}); }
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

    void on(const QString& objectName, Step step) { m_steps.emplace_back(objectName, std::move(step)); }
    bool finished() const { return m_steps.empty(); }
    QStringList seen() const { return m_seen; }

private:
    int run(QDialog& dialog)
    {
        m_seen.append(dialog.objectName());
        if (m_steps.empty() || dialog.objectName() != m_steps.front().first)
            return QDialog::Rejected;
        Step step = std::move(m_steps.front().second);
        m_steps.pop_front();
        dialog.setResult(QDialog::Rejected);
        dialog.show();
        if (auto* edit = qobject_cast<client::TfrmComEdit*>(&dialog))
            edit->prepare();
        if (auto* list = qobject_cast<client::TfrmComJbzl*>(&dialog))
            list->prepare();
        step(&dialog);
        if (dialog.isVisible())
            dialog.done(QDialog::Rejected);
        return dialog.result();
    }

    std::deque<std::pair<QString, Step>> m_steps;
    QStringList m_seen;
};

} // namespace lumo::test
