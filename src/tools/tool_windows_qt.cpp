/*
 * Opens the tools centred on their owner: a modal icon dialog made afresh each time, and one
 * hidden capture viewer that every capture reuses.
 */
#include "tools/tool_windows_qt.h"

#include "platform/display_qt.h"
#include "tools/desktop_capture_qt.h"
#include "tools/frm_executavel.h"
#include "tools/frm_screen.h"

namespace quillora {

ToolWindows::ToolWindows(QWidget* owner) : owner_(owner), viewer_(new Tform_screen(owner)) {
    viewer_->hide();
}

void ToolWindows::extract_icons() {
    Tform_executavel dialog(owner_);
    dialog.move(owner_->frameGeometry().center() - dialog.rect().center());
    dialog.exec();
}

void ToolWindows::capture(const settings::SettingsStore& REG) {
    // Centred by its current size before capture_desktop fills it.
    viewer_->move(owner_->frameGeometry().center() - viewer_->rect().center());
    capture_desktop(REG, *viewer_, display::primary_screen().depth);
}

}  // namespace quillora
