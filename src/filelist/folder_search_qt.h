// The window side of adding files to the source list: the selection dialog
// (pick pictures or search the folder), and the directory search with its
// wait window, the found paths going into the list in batches as the search
// goes.
#pragma once

#include <QString>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

class QWidget;

namespace quillora {

class SourceListView;
class Tform_buscar;
class Tform_definir;

class FolderSearch {
  public:
    // Found paths reach the list at most this many at once and at most this
    // far apart, so a large tree does not lay the list out once per file and
    // the list keeps up with the search.
    static constexpr std::size_t kBatch = 512;
    static constexpr std::chrono::milliseconds kInterval{20};

    // Makes the selection dialog (a hidden child of `owner`) and the wait
    // window (not a child: it stays enabled while the owner is disabled).
    // `tabs` (the mode switch) is disabled while a search runs.
    FolderSearch(SourceListView& list, QWidget* tabs, QWidget* owner);
    ~FolderSearch();

    Tform_definir* selection() const { return definir_; }
    Tform_buscar* wait_window() const { return wait_.get(); }

    // The selection dialog; then the folder `folder` searched for the masks
    // of `descriptor`, or the pictures chosen in the picture-open dialog
    // (filtered by the descriptor) appended to the list.
    void add_files(const QString& folder, const std::string& descriptor);

    // Searches `root` (and below it when `subdirectories` is set) for the
    // masks of `descriptor`, appending what it finds to the list. The wait
    // window shows over the owner and only it responds until the search
    // ends; then the first item is described and the count label updated.
    void run(const std::string& root, const std::string& descriptor, bool subdirectories);

  private:
    SourceListView& list_;
    QWidget* tabs_;
    QWidget* owner_;
    Tform_definir* definir_;
    std::unique_ptr<Tform_buscar> wait_;
    // The first file chosen in the picture-open dialog the last time.
    QString last_picture_;
};

}  // namespace quillora
