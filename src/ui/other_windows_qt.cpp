/*
 * Disables windows on construction and keeps QPointers to them. enable_again then skips any window
 * deleted meanwhile and clears the list, so later calls, including the destructor's, do nothing.
 */
#include "ui/other_windows_qt.h"

#include <QApplication>

namespace quillora {

OtherWindowsDisabled::OtherWindowsDisabled(const QWidget* except) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != except && window->isVisible() && window->isEnabled()) {
            window->setEnabled(false);
            disabled_.emplace_back(window);
        }
    }
}

void OtherWindowsDisabled::enable_again() {
    for (const QPointer<QWidget>& window : disabled_) {
        if (window)
            window->setEnabled(true);
    }
    disabled_.clear();
}

}  // namespace quillora
