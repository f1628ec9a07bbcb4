/*
 * Wraps filelist::SourceLists in a Qt list model so the list view can show it. Each change to the
 * lists is bracketed by the matching begin and end insert, remove or reset calls, so attached
 * views stay in step. Reads go through rowCount and data over the shown list.
 */
#include "filelist/source_list_model_qt.h"

#include <QByteArray>

namespace quillora {

SourceListModel::SourceListModel(QObject* parent) : QAbstractListModel(parent) {}

int SourceListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: only the invisible root has rows, and any valid parent has none.
    return parent.isValid() ? 0 : static_cast<int>(lists_.count());
}

QVariant SourceListModel::data(const QModelIndex& index, int role) const {
    // Invalid or stale indexes give an empty QVariant for every role.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const std::string& path = lists_.shown()[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole)
        return display_path(path);
    if (role == Qt::UserRole)
        return QByteArray(path.data(), static_cast<qsizetype>(path.size()));
    return {};
}

void SourceListModel::append(std::span<const std::string> paths) {
    if (paths.empty())
        return;
    const int first = rowCount();
    // One insertion for all rows; the views lay the list out once.
    beginInsertRows({}, first, first + static_cast<int>(paths.size()) - 1);
    lists_.append(paths);
    endInsertRows();
}

void SourceListModel::remove(int row) {
    // An out-of-range row returns before beginRemoveRows, so the views are never told of a removal
    // that does not happen.
    if (row < 0 || row >= rowCount())
        return;
    beginRemoveRows({}, row, row);
    lists_.remove(row);
    endRemoveRows();
}

void SourceListModel::clear() {
    beginResetModel();
    lists_.clear();
    endResetModel();
}

void SourceListModel::clear_all() {
    beginResetModel();
    lists_.clear_all();
    endResetModel();
}

std::span<const std::string> SourceListModel::enter(Mode mode) {
    // A reset rather than a removal, because the whole shown list empties at once.
    beginResetModel();
    const auto stored = lists_.enter(mode);
    endResetModel();
    return stored;
}

QString display_path(const std::string& path) {
    return QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size()));
}

}  // namespace quillora
