/*
 * Routes every box through one function that answers from the queue of test answers first, then
 * from the default button when automatic answering is on, and only otherwise shows a real
 * QMessageBox. Each call, however it was answered, is appended to a process-wide log that tests
 * read and clear.
 */
#include "client/ui/message_box.h"

namespace lumo::client {

namespace {

struct State {
    QList<MessageBox::Button> answers;
    QList<MessageBox::Shown> shown;
    bool autoAnswer = false;
};

// Function-local static, created on first use and shared by every call in the process.
State& state()
{
    static State s;
    return s;
}

MessageBox::Button defaultOf(MessageBox::Buttons buttons, MessageBox::Button defaultButton)
{
    if (defaultButton != QMessageBox::NoButton)
        return defaultButton;
    // Without a stated default a box answers with its first button, as the platform's does.
    for (MessageBox::Button b : {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}) {
        if (buttons.testFlag(b))
            return b;
    }
    return QMessageBox::NoButton;
}

} // namespace

MessageBox::Button MessageBox::show(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                                    Buttons buttons, Button defaultButton)
{
    State& s = state();
    Button answer = QMessageBox::NoButton;
    if (!s.answers.isEmpty()) {
        // Queued answers are used in order and take precedence over automatic answering. A queued
        // answer is returned even if the box does not offer that button.
        answer = s.answers.takeFirst();
    } else if (s.autoAnswer) {
        answer = defaultOf(buttons, defaultButton);
    } else {
        QMessageBox box(icon, title, text, buttons, parent);
        if (defaultButton != QMessageBox::NoButton)
            box.setDefaultButton(defaultButton);
        // exec returns the pressed standard button's value, which is cast back to the enum.
        answer = static_cast<Button>(box.exec());
    }
    // Recorded after answering, so the log holds the answer actually given.
    s.shown.append({icon, title, text, answer});
    return answer;
}

MessageBox::Button MessageBox::information(QWidget* parent, const QString& title, const QString& text, Buttons buttons,
                                           Button defaultButton)
{
    return show(parent, QMessageBox::Information, title, text, buttons, defaultButton);
}

MessageBox::Button MessageBox::warning(QWidget* parent, const QString& title, const QString& text, Buttons buttons,
                                       Button defaultButton)
{
    return show(parent, QMessageBox::Warning, title, text, buttons, defaultButton);
}

MessageBox::Button MessageBox::critical(QWidget* parent, const QString& title, const QString& text, Buttons buttons,
                                        Button defaultButton)
{
    return show(parent, QMessageBox::Critical, title, text, buttons, defaultButton);
}

MessageBox::Button MessageBox::question(QWidget* parent, const QString& title, const QString& text, Buttons buttons,
                                        Button defaultButton)
{
    return show(parent, QMessageBox::Question, title, text, buttons, defaultButton);
}

void MessageBox::error(QWidget* parent, const QString& text)
{
    show(parent, QMessageBox::Critical, QStringLiteral("错误"), text, QMessageBox::Ok, QMessageBox::Ok);
}

void MessageBox::setNextAnswer(Button answer)
{
    state().answers.append(answer);
}

void MessageBox::setNextAnswers(const QList<Button>& answers)
{
    state().answers.append(answers);
}

void MessageBox::setAutoAnswer(bool enabled)
{
    state().autoAnswer = enabled;
}

QList<MessageBox::Shown> MessageBox::shown()
{
    return state().shown;
}

MessageBox::Shown MessageBox::lastShown()
{
    // An empty log yields a record with no icon, empty texts and NoButton instead of failing.
    return state().shown.isEmpty() ? Shown{QMessageBox::NoIcon, {}, {}, QMessageBox::NoButton} : state().shown.last();
}

void MessageBox::clearShown()
{
    // Also drops unused queued answers, so leftovers cannot answer later boxes. Automatic
    // answering stays as it was set.
    state().shown.clear();
    state().answers.clear();
}

} // namespace lumo::client
