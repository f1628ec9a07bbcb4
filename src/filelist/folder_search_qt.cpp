/*
 * Adds files to the source list, either through a picture-open dialog or through a directory
 * search. add_files asks the selection dialog first and hands a search choice to run. run disables
 * the tabs and every window but the wait window. It feeds each found path into a PathBatches
 * buffer that appends to the list model, and lets the search poll the wait window for events and
 * Cancel.
 */
#include "filelist/folder_search_qt.h"

#include "engine/modes.h"
#include "filelist/directory_search.h"
#include "filelist/frm_buscar.h"
#include "filelist/frm_definir.h"
#include "filelist/path_batches.h"
#include "filelist/picture_image_qt.h"
#include "filelist/source_list_view_qt.h"
#include "ui/dialogs_qt.h"
#include "ui/other_windows_qt.h"

namespace quillora {

FolderSearch::FolderSearch(SourceListView& list, QWidget* tabs, QWidget* owner)
    : list_(list), tabs_(tabs), owner_(owner), definir_(new Tform_definir(owner)) {
    definir_->hide();
    wait_ = std::make_unique<Tform_buscar>();
    wait_->hide();
}

FolderSearch::~FolderSearch() = default;

void FolderSearch::add_files(const QString& folder, const std::string& descriptor) {
    // Any answer but OK ends here without touching the list.
    if (definir_->exec() != QDialog::Accepted)
        return;
    if (definir_->search_chosen()) {
        run(folder.toLocal8Bit().toStdString(), descriptor, definir_->subdirectories());
        return;
    }
    const QString filter =
        QString::fromStdString(descriptor_field(kFieldDialogFilter, "=", descriptor));
    const auto chosen = dialogs().open_pictures(
        owner_, filter, folder, last_picture_,
        [](const QString& path) { return thumbnail_image(path.toLocal8Bit().toStdString()); });
    // A cancelled or empty choice leaves both the list and the remembered picture unchanged.
    if (!chosen || chosen->isEmpty())
        return;
    last_picture_ = chosen->first();
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(chosen->size()));
    for (const QString& path : *chosen)
        paths.push_back(path.toLocal8Bit().toStdString());
    list_.model().append(paths);
    list_.refresh_count();
    list_.select_first_and_show();
}

void FolderSearch::run(const std::string& root, const std::string& descriptor,
                       bool subdirectories) {
    const std::string masks_field = descriptor_field(kFieldSearchMasks, "=", descriptor);
    const std::vector<std::string> masks = split_masks(masks_field);
    tabs_->setEnabled(false);
    wait_->begin(QString::fromStdString(masks_field), owner_);
    OtherWindowsDisabled others(wait_.get());
    filelist::PathBatches found(kBatch, kInterval, [this](std::span<const std::string> paths) {
        list_.model().append(paths);
    });
    SearchCallbacks callbacks;
    callbacks.begin_dir = [this](const std::string& dir) { wait_->scanning(dir); };
    callbacks.found = [&](const std::string& path) { found.add(path); };
    // Called by the search as it goes: it flushes a batch that is due and returns the wait
    // window's answer, which is false once Cancel was pressed.
    callbacks.progress = [&] {
        if (found.due())
            found.flush();
        return wait_->responsive();
    };
    search_directory(root, masks, subdirectories, callbacks);
    // The last, partial batch reaches the list before the wait window goes, including after a
    // cancel.
    found.flush();
    wait_->end();
    others.enable_again();
    tabs_->setEnabled(true);
    if (list_.count() > 0)
        list_.select_first_and_show();
    list_.refresh_count();
}

}  // namespace quillora
