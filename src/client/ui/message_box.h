#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>

// Every message box of the client goes through this service, so that tests can read what a
// window said and answer its questions headless. A queued answer (or automatic answering) means
// no dialog is shown: the call is recorded and returns the answer.
namespace lumo::client {

class MessageBox {
public:
    using Button = QMessageBox::StandardButton;
    using Buttons = QMessageBox::StandardButtons;

    struct Shown {
        QMessageBox::Icon icon;
        QString title;
        QString text;
        Button answer;
    };

    static Button information(QWidget* parent, const QString& title, const QString& text,
                              Buttons buttons = QMessageBox::Ok, Button defaultButton = QMessageBox::NoButton);
    static Button warning(QWidget* parent, const QString& title, const QString& text, Buttons buttons = QMessageBox::Ok,
                          Button defaultButton = QMessageBox::NoButton);
    static Button critical(QWidget* parent, const QString& title, const QString& text,
                           Buttons buttons = QMessageBox::Ok, Button defaultButton = QMessageBox::NoButton);
    static Button question(QWidget* parent, const QString& title, const QString& text,
                           Buttons buttons = QMessageBox::Yes | QMessageBox::No,
                           Button defaultButton = QMessageBox::NoButton);
    // The client's standard error box for a failed call or operation.
    static void error(QWidget* parent, const QString& text);

    // --- for tests
    // The answers the next boxes give, in order.
    static void setNextAnswer(Button answer);
    static void setNextAnswers(const QList<Button>& answers);
    // With no queued answer, answer every box with its default button instead of showing it.
    static void setAutoAnswer(bool enabled);
    static QList<Shown> shown();
    static Shown lastShown();
    static void clearShown();

private:
    static Button show(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                       Buttons buttons, Button defaultButton);
};

} // namespace lumo::client
