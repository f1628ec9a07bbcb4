// The source list as the list view sees it: a list model over the shown list
// of filelist::SourceLists. Every change of the lists goes through here, so
// the views are told of it.
#pragma once

#include <QAbstractListModel>
#include <span>
#include <string>
#include <vector>

#include "filelist/source_lists.h"

namespace quillora {

class SourceListModel : public QAbstractListModel {
    Q_OBJECT
  public:
    explicit SourceListModel(QObject* parent = nullptr);

    const filelist::SourceLists& lists() const noexcept { return lists_; }
    std::size_t count() const noexcept { return lists_.count(); }
    std::string path_at(int row) const { return lists_.path_at(row); }

    // Each row shows its path decoded (display_path); Qt::UserRole gives the
    // path's bytes as a QByteArray.
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The operations of filelist::SourceLists, with the views told.
    void append(std::span<const std::string> paths);
    void append(const std::vector<std::string>& paths) { append(std::span(paths)); }
    void remove(int row);
    void clear();
    void clear_all();
    void store(Mode mode) { lists_.store(mode); }
    // Empties the shown list; returns the list `mode` kept, for the caller
    // to append piece by piece.
    std::span<const std::string> enter(Mode mode);

  private:
    filelist::SourceLists lists_;
};

// The text a path is shown as: its bytes decoded as the local 8-bit encoding
// (UTF-8 here); the bytes themselves are never re-encoded.
QString display_path(const std::string& path);

}  // namespace quillora
