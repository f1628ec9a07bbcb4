// The tools the main window opens: the icon extraction dialog and the
// desktop capture with its viewer.
#pragma once

#include "settings/settings_store.h"

class QWidget;

namespace quillora {

class Tform_screen;

class ToolWindows {
  public:
    // Makes the capture's viewer, hidden, a child of `owner`; the tools'
    // windows open centred on `owner`.
    explicit ToolWindows(QWidget* owner);

    Tform_screen* viewer() const { return viewer_; }
    // A fresh icon extraction dialog, modal, freed when it closes.
    void extract_icons();
    // The desktop capture (capture_desktop) into the viewer.
    void capture(const settings::SettingsStore& REG);

  private:
    QWidget* owner_;
    Tform_screen* viewer_;
};

}  // namespace quillora
