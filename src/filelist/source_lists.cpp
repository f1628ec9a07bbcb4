/*
 * Keeps the shown list of paths plus one stored list per Mode, indexed by the mode's value. store
 * copies the shown list into the mode's slot. enter empties the shown list and hands back that
 * slot, so the caller can append it again.
 */
#include "filelist/source_lists.h"

#include "filelist/list_file.h"

namespace quillora::filelist {

std::string SourceLists::path_at(long long row) const {
    // Negative rows are ruled out first, so the unsigned comparison only ever sees real row
    // numbers.
    if (row < 0 || static_cast<unsigned long long>(row) >= shown_.size())
        return {};
    return shown_[static_cast<std::size_t>(row)];
}

const std::vector<std::string>& SourceLists::stored(Mode mode) const noexcept {
    return stored_[static_cast<std::size_t>(mode)];
}

void SourceLists::append(std::span<const std::string> paths) {
    shown_.insert(shown_.end(), paths.begin(), paths.end());
}

void SourceLists::remove(long long row) {
    if (row < 0 || static_cast<unsigned long long>(row) >= shown_.size())
        return;
    shown_.erase(shown_.begin() + static_cast<std::ptrdiff_t>(row));
}

void SourceLists::clear_all() noexcept {
    shown_.clear();
    for (auto& list : stored_)
        list.clear();
}

void SourceLists::store(Mode mode) {
    // A copy, so later edits of the shown list leave the kept list as it was.
    stored_[static_cast<std::size_t>(mode)] = shown_;
}

std::span<const std::string> SourceLists::enter(Mode mode) {
    shown_.clear();
    // The span refers to stored_, not to shown_, so appending it back into the shown list does not
    // invalidate it.
    return stored_[static_cast<std::size_t>(mode)];
}

void SourceLists::save(const std::string& path, Mode mode) const {
    save_list_file(path, mode, shown_);
}

}  // namespace quillora::filelist
