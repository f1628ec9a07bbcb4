// The mode switch: the tab strip of the four conversion modes, and the list
// each mode keeps, stored when it is left and brought back, with the loading
// window shown, when it is entered.
#pragma once

#include <QObject>
#include <functional>
#include <string>

#include "engine/modes.h"

class QTabBar;

namespace quillora {

class SourceListView;
class Tform_carregar;

class ModeSwitch : public QObject {
    Q_OBJECT
  public:
    // Sets the tab strip up (captions, pictures, look, keys). A change of tab
    // stores the list of the mode left and enters the new one. Ctrl+Tab and
    // Ctrl+PgDn go to the next mode, Ctrl+Shift+Tab and Ctrl+PgUp to the
    // previous one (round the ends), anywhere in the tab strip's window.
    // `show_info(true)` shows the information panel, false hides it.
    ModeSwitch(QTabBar* tabs, SourceListView& list, std::function<void(bool)> show_info);

    // Makes the loading window, hidden, a child of `parent`; until then a
    // stored list comes back at once.
    void create_loading_window(QWidget* parent);
    Tform_carregar* loading_window() const { return loading_; }

    // The mode of the selected tab, and its descriptor.
    Mode current() const;
    const std::string& descriptor() const { return descriptor_; }

    // Leaving the tab `index`: its mode keeps the shown list.
    void leave(int index);
    // Entering the selected tab's mode: the shown list is its stored list,
    // the count label says so (but not `at_creation`), and the panel shows
    // the first item when that file exists.
    void enter(bool at_creation = false);
    // Enters `mode` without storing the shown list (a loaded list's mode).
    void enter_without_storing(Mode mode);
    // A new conversion: mode 0 without a switch, every list empty.
    void reset();

    // Selects the tab `step` places on, round the ends, as a click on it.
    void step_mode(int step);

  private:
    void select_quietly(int index);

    QTabBar* tabs_;
    SourceListView& list_;
    std::function<void(bool)> show_info_;
    Tform_carregar* loading_ = nullptr;
    std::string descriptor_;
    int shown_tab_ = 0;
};

}  // namespace quillora
