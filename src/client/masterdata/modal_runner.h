#pragma once

#include <functional>

class QDialog;

namespace lumo::client {

// Every modal dialog that the framework opens (edit dialogs, pickers, tool dialogs) runs
// through here, so a headless test can drive the dialog instead of entering its event loop.
class ModalRunner {
public:
    using Runner = std::function<int(QDialog&)>;
    static int exec(QDialog& dialog);
    // Empty restores QDialog::exec.
    static void set(Runner runner);
};

} // namespace lumo::client
