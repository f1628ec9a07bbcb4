// The source list `lista_arquivos` as the main window shows it: the list
// view over the source-list model with its drawing, the selection that
// describes its item in the information panel, the count label, drops, and
// the preview of the selected item.
#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <functional>
#include <string>
#include <vector>

#include "filelist/info_panel_qt.h"
#include "filelist/list_drop_qt.h"
#include "filelist/source_list_model_qt.h"

class QAction;
class QLabel;
class QListView;
class QWidget;

namespace quillora {

namespace settings {
class SettingsStore;
}

class ListDelegate;

class SourceListView : public QObject {
    Q_OBJECT
  public:
    // Sets `view` up over a model of its own: single selection, a keyboard
    // stop, the owner-drawn rows; the selected item is described in
    // `info`, the count in `count`; boxes open over `owner`.
    SourceListView(QListView* view, QLabel* count, InfoPanel info, QWidget* owner);
    ~SourceListView() override;

    SourceListModel& model() const { return *model_; }
    InfoPanel& info() { return info_; }
    ListDelegate& delegate() const { return *delegate_; }
    int count() const;
    // The selected row; -1 without a selection.
    int current_row() const;

    // "%d Arquivo(s) Adicionado(s)" with the shown list's count.
    void refresh_count();
    // Makes `row` the selection without describing it.
    void select(int row);
    // Makes item 0 the selection and describes it.
    void select_first_and_show();
    // Describes the selected item in the information panel; a file that
    // cannot be read as a picture is said in a box.
    void show_selected();
    // Takes the selected item out and selects the one before it (or the new
    // first); returns false when the list is empty after.
    bool remove_selected();
    // Empties the shown list (every list with `all`); the selection goes.
    void clear(bool all = false);
    // Changes the lists without describing any item meanwhile.
    void quietly(const std::function<void()>& change);

    // The preview window of the selected item; a picture that cannot be
    // read is said in a box.
    void preview();

    // `keys` trigger `action` while the list has the keyboard focus.
    void add_keys(QAction* action, const QList<QKeySequence>& keys);

    // Files and folders dropped on the list go to `dropped`.
    void on_drop(std::function<void(const std::vector<DroppedItem>&)> dropped);

    // Grid lines and selection colours from the settings. A colour text that
    // is not a colour fails here; an empty one keeps the colour the list has.
    void apply_grid_lines(bool on);
    void apply_selection_colours(const settings::SettingsStore& REG);

  private:
    QListView* view_;
    QLabel* count_;
    InfoPanel info_;
    QWidget* owner_;
    SourceListModel* model_;
    ListDelegate* delegate_;
    bool quiet_ = false;
};

}  // namespace quillora
