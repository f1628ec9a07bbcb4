/*
 * Reads the primary screen's depth through Qt, and treats a missing screen as 32 bits.
 */
#include "platform/display_qt.h"

#include <QGuiApplication>
#include <QScreen>

namespace quillora::display {

Screen primary_screen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int depth = screen ? screen->depth() : 32;
    // 24 is raised to 32 here, because normalised_depth would keep it at 24.
    return Screen::of_depth(depth >= 24 ? 32 : depth);
}

}  // namespace quillora::display
