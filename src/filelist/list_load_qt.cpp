#include "filelist/list_load_qt.h"

#include <QCoreApplication>
#include <limits>

#include "filelist/path_batches.h"
#include "filelist/source_list_model_qt.h"
#include "platform/maker.h"
#include "ui/dialogs_qt.h"
#include "ui/progress_bar_qt.h"

namespace quillora {

void ListLoad::save(QWidget* parent, Mode mode) {
    const auto chosen = dialogs().save_list(parent);
    if (!chosen)
        return;
    try {
        list_.lists().save(chosen->toLocal8Bit().toStdString(), mode);
    } catch (const Error& failure) {
        // The old list file stays as it was; nothing else changes.
        dialogs().warn(parent, QString::fromUtf8(kProgramTitle),
                       QString::fromLocal8Bit(failure.what()));
    }
}

std::optional<filelist::ListFileReader> ListLoad::choose(QWidget* parent) {
    const auto chosen = dialogs().open_list(parent);
    if (!chosen)
        return std::nullopt;
    return open(parent, chosen->toLocal8Bit().toStdString());
}

std::optional<filelist::ListFileReader> ListLoad::open(QWidget* parent, const std::string& path) {
    std::optional<filelist::ListFileReader> reader;
    try {
        reader.emplace(path);
    } catch (const filelist::ListFileRefused& refused) {
        // Not a list this program can load: the list and the mode stay.
        dialogs().warn(parent, QString::fromUtf8(kProgramTitle),
                       QString::fromLocal8Bit(refused.what()));
        return std::nullopt;
    }
    // A list that names lines it does not have is refused before anything
    // changes, like the lists above.
    if (const auto missing = reader->first_missing_line()) {
        dialogs().warn(parent, QString::fromUtf8(kProgramTitle),
                       QString("List index out of bounds (%1)").arg(*missing));
        return std::nullopt;
    }
    return reader;
}

void ListLoad::take(const filelist::ListFileReader& reader) {
    bar_.set_caption(QString::fromUtf8(filelist::kLoadingCaption.data(),
                                       static_cast<int>(filelist::kLoadingCaption.size())));
    filelist::PathBatches batch(
        std::numeric_limits<std::size_t>::max(), kInterval,
        [this](std::span<const std::string> paths) { list_.append(paths); });
    try {
        reader.read_paths(
            [&](int position) {
                bar_.setValue(position);
                // A few times a second at most, so a long list loads quickly
                // and the bar still moves.
                if (batch.interval_passed()) {
                    batch.flush();
                    QCoreApplication::processEvents();
                    batch.restart();
                }
            },
            [&](std::string_view path) { batch.add(std::string(path)); });
    } catch (...) {
        batch.flush();
        throw;
    }
    batch.flush();
    bar_.set_caption(QString());
    bar_.setValue(0);
}

}  // namespace quillora
