// Only one window responds while a long operation runs.
#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

namespace quillora {

// Disables every visible, enabled top-level window but `except` while it
// lives; enables again those that still exist when it ends (or at
// enable_again, once).
class OtherWindowsDisabled {
  public:
    explicit OtherWindowsDisabled(const QWidget* except);
    ~OtherWindowsDisabled() { enable_again(); }
    OtherWindowsDisabled(const OtherWindowsDisabled&) = delete;
    OtherWindowsDisabled& operator=(const OtherWindowsDisabled&) = delete;

    void enable_again();

  private:
    std::vector<QPointer<QWidget>> disabled_;
};

}  // namespace quillora
