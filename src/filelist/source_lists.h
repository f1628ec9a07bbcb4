// The source lists of the main window: the list it shows and the list each
// conversion mode keeps while another mode is shown. Paths are bytes, kept
// as the file system gave them.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "engine/modes.h"

namespace quillora::filelist {

class SourceLists {
  public:
    // The shown list, in order.
    const std::vector<std::string>& shown() const noexcept { return shown_; }
    std::size_t count() const noexcept { return shown_.size(); }
    // The path at `row` of the shown list; empty outside the list (such as
    // -1, no selection).
    std::string path_at(long long row) const;
    // The list `mode` keeps while it is not shown.
    const std::vector<std::string>& stored(Mode mode) const noexcept;

    // Adds paths at the end of the shown list, in the order given.
    void append(std::span<const std::string> paths);
    // Takes the path at `row` out of the shown list; a row outside it
    // changes nothing.
    void remove(long long row);
    // Empties the shown list; the stored lists stay.
    void clear() noexcept { shown_.clear(); }
    // Empties the shown list and every stored list (a new conversion).
    void clear_all() noexcept;

    // Leaving `mode`: it keeps a copy of the shown list, which stays shown
    // until a mode is entered.
    void store(Mode mode);
    // Entering `mode`: the shown list empties and the mode's stored list is
    // what goes back into it, piece by piece (append). The list given stays
    // valid until the next store, clear_all or enter.
    std::span<const std::string> enter(Mode mode);

    // Writes the shown list to the list file `path` for `mode`
    // (save_list_file: it fails as that does, and changes nothing here).
    void save(const std::string& path, Mode mode) const;

  private:
    std::vector<std::string> shown_;
    std::array<std::vector<std::string>, kModeCount> stored_;
};

}  // namespace quillora::filelist
