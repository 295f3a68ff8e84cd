/*
 * Runs a dialog through a replaceable process-wide function, falling back to the dialog's own
 * modal loop when none is set.
 */
#include "client/ui/modal_runner.h"

#include <QDialog>

namespace lumo::client {

namespace {
ModalRunner::Runner& current()
{
    static ModalRunner::Runner runner;
    return runner;
}
} // namespace

int ModalRunner::exec(QDialog& dialog)
{
    if (current())
        return current()(dialog);
    return dialog.exec();
}

void ModalRunner::set(Runner runner)
{
    current() = std::move(runner);
}

} // namespace lumo::client
