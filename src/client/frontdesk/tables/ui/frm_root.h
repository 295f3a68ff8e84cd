#pragma once

#include <QDialog>

namespace lumo::client {

// The small base of the front-desk dialogs: Enter acts as Tab, moving to the next control (a
// grid keeps its Enter), so staff fill a dialog from the numeric keypad; a button is pressed by
// Enter only once it has the focus.
class TFrmRoot : public QDialog {
    Q_OBJECT
public:
    explicit TFrmRoot(QWidget* parent = nullptr);
    ~TFrmRoot() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace lumo::client
