#pragma once

#include <functional>

class QDialog;

namespace lumo::client {

// Every modal window the client opens (command windows, edit dialogs, pickers, bill dialogs,
// tool dialogs) runs through here, as message boxes run through MessageBox, so a headless test
// can drive the window instead of entering its event loop.
class ModalRunner {
public:
    using Runner = std::function<int(QDialog&)>;
    static int exec(QDialog& dialog);
    // Empty restores QDialog::exec.
    static void set(Runner runner);
};

} // namespace lumo::client
