#pragma once

#include "client/masterdata/com_edit.h"
#include "client/masterdata/com_jbzl.h"
#include "client/ui/modal_runner.h"

#include <QDialog>

#include <deque>
#include <functional>

namespace lumo::test {

// What a test does inside each window the windows open through ModalRunner, in order: a step
// acts on the shown (and prepared) window and returns its result. A window with no step left
// is cancelled.
using ModalStep = std::function<int(QDialog&)>;

inline std::deque<ModalStep>& modalSteps()
{
    static std::deque<ModalStep> steps;
    return steps;
}

inline void answerModalsWithSteps()
{
    client::ModalRunner::set([](QDialog& dialog) {
        if (modalSteps().empty())
            return int(QDialog::Rejected);
        ModalStep step = std::move(modalSteps().front());
        modalSteps().pop_front();
        dialog.show();
        if (auto* edit = qobject_cast<client::TfrmComEdit*>(&dialog))
            edit->prepare();
        if (auto* list = qobject_cast<client::TfrmComJbzl*>(&dialog))
            list->prepare();
        const int result = step(dialog);
        if (dialog.isVisible())
            dialog.done(result);
        return dialog.result();
    });
}

} // namespace lumo::test
