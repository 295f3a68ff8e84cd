#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace lumo::test {

// On screen and active, as a person meets a window: keys go where its focus is. False when the
// window did not become active.
inline bool showActive(QWidget& window)
{
    window.show();
    QApplication::setActiveWindow(&window);
    return QTest::qWaitForWindowActive(&window);
}

} // namespace lumo::test
