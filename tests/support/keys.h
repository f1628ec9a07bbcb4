// Keys as the keyboard gives them: to the popup or the widget with the focus
// of the active window, shortcuts first.
#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace quillora::testing {

// Shows `window` and makes it the active one, as a click on it does.
inline void activate(QWidget& window) {
    window.show();
    QApplication::setActiveWindow(&window);
}

// Presses and releases `key` with `modifiers` where the keyboard's focus is.
inline void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(static_cast<QWidget*>(nullptr), key, modifiers);
}

}  // namespace quillora::testing
