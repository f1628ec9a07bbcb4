// The window side of list files: saving the shown list, and loading a file
// (refusals said in a box, the paths going into the source list while the
// status bar's progress bar moves).
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "filelist/list_file.h"

class QWidget;

namespace quillora {

class ProgressoBar;
class SourceListModel;

class ListLoad {
  public:
    // Window events are handled between lines at most this often, with the
    // paths taken so far put in the list first.
    static constexpr std::chrono::milliseconds kInterval{20};

    ListLoad(SourceListModel& list, ProgressoBar& bar) : list_(list), bar_(bar) {}

    // Asks for a list file and saves the shown list in it for `mode`; a
    // failure is said in a box over `parent` and leaves the old file as it
    // was.
    void save(QWidget* parent, Mode mode);

    // The list file `path` opened for loading; none, after a box over
    // `parent` says why, when it is refused or names lines it does not have
    // (nothing has changed then).
    static std::optional<filelist::ListFileReader> open(QWidget* parent, const std::string& path);
    // Asks for a list file to load and opens it as open() does; none when
    // the user cancels too.
    static std::optional<filelist::ListFileReader> choose(QWidget* parent);

    // Appends the file's paths to the list. The progress bar shows the
    // loading caption and the position meanwhile, and is empty again after.
    // A failure partway keeps the paths taken before it in the list.
    void take(const filelist::ListFileReader& reader);

  private:
    SourceListModel& list_;
    ProgressoBar& bar_;
};

}  // namespace quillora
