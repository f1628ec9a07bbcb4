/*
 * Couples a QListView to a SourceListModel and ListDelegate of its own, and turns changes of the
 * current row into descriptions in the information panel. A quiet_ flag holds those descriptions
 * back while rows are selected, removed or cleared by the program; the callers then describe the
 * row they choose. Failures to read a listed picture are shown in a warning box instead of being
 * passed on.
 */
#include "filelist/source_list_view_qt.h"

#include <QAction>
#include <QDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>

#include "filelist/list_delegate_qt.h"
#include "filelist/preview_qt.h"
#include "platform/error.h"
#include "platform/maker.h"
#include "settings/colour_qt.h"
#include "settings/colour_text.h"
#include "settings/settings_store.h"
#include "ui/dialogs_qt.h"

namespace quillora {

namespace {

void warn(QWidget* owner, const Error& failure) {
    // The failure text is decoded as local 8-bit, like the paths it may quote.
    dialogs().warn(owner, QString::fromUtf8(kProgramTitle), QString::fromLocal8Bit(failure.what()));
}

}  // namespace

// This object is a child of the view and owns the model, so all three are deleted together.
SourceListView::SourceListView(QListView* view, QLabel* count, InfoPanel info, QWidget* owner)
    : QObject(view),
      view_(view),
      count_(count),
      info_(info),
      owner_(owner),
      model_(new SourceListModel(this)) {
    view_->setModel(model_);
    delegate_ = new ListDelegate(view_);  // installs itself on the list
    view_->setFocusPolicy(Qt::StrongFocus);
    view_->setAccessibleName(QString::fromUtf8("Lista de Arquivos da Conversão"));
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Only a row the user moves to is described; changes made inside quietly() are skipped.
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex&, const QModelIndex&) {
                if (!quiet_)
                    show_selected();
            });
}

SourceListView::~SourceListView() = default;

int SourceListView::count() const {
    return model_->rowCount();
}

int SourceListView::current_row() const {
    return view_->currentIndex().row();
}

void SourceListView::refresh_count() {
    count_->setText(QString::fromUtf8("%1 Arquivo(s) Adicionado(s)").arg(count()));
}

void SourceListView::quietly(const std::function<void()>& change) {
    // The earlier flag is restored rather than cleared, so a quietly() call nested inside another
    // leaves the outer one still quiet.
    const bool was = quiet_;
    quiet_ = true;
    change();
    quiet_ = was;
}

void SourceListView::select(int row) {
    // Going through quietly() keeps the selection-change handler from describing the row.
    quietly([&] { view_->setCurrentIndex(model_->index(row)); });
}

void SourceListView::select_first_and_show() {
    select(0);
    show_selected();
}

void SourceListView::show_selected() {
    const int row = current_row();
    // With no selection the row is -1, and nothing is described.
    if (row < 0)
        return;
    try {
        info_.fill(model_->path_at(row));
    } catch (const Error& failure) {
        // A listed file that cannot be read as a picture is the file's fault,
        // not the program's: say so and keep the lists the user built.
        warn(owner_, failure);
    }
}

bool SourceListView::remove_selected() {
    const int k = current_row();
    // The removal is quiet because the current row can change while the row goes, which would
    // otherwise describe a row in passing. Removing row 2 of 5 then selects row 1, and removing
    // row 0 selects the new row 0 if any remain.
    quietly([&] { model_->remove(k); });
    if (k > 0) {
        select(k - 1);
        show_selected();
    } else if (count() > 0) {
        select_first_and_show();
    }
    return count() > 0;
}

void SourceListView::clear(bool all) {
    // The model reset drops the selection; quiet keeps any change of current row from describing
    // an item.
    quietly([&] { all ? model_->clear_all() : model_->clear(); });
}

void SourceListView::preview() {
    std::unique_ptr<QDialog> window;
    try {
        // The window is built first, so a picture that cannot be read gives a box and no window.
        window = make_preview(model_->path_at(current_row()));
    } catch (const Error& failure) {
        warn(owner_, failure);
        return;
    }
    // The window's own flags are passed back, because setParent with a parent alone would reset
    // them and turn the dialog into a child widget.
    window->setParent(owner_, window->windowFlags());
    window->exec();
}

void SourceListView::add_keys(QAction* action, const QList<QKeySequence>& keys) {
    action->setShortcuts(keys);
    // WidgetShortcut limits the keys to times when the list has focus, so the same keys stay free
    // elsewhere in the window.
    action->setShortcutContext(Qt::WidgetShortcut);
    view_->addAction(action);
}

void SourceListView::on_drop(std::function<void(const std::vector<DroppedItem>&)> dropped) {
    accept_file_drops(view_, std::move(dropped));
}

void SourceListView::apply_grid_lines(bool on) {
    delegate_->set_grid_lines(on);
}

void SourceListView::apply_selection_colours(const settings::SettingsStore& REG) {
    // An unreadable value is said in a box and keeps the colour shown.
    const auto unreadable = [this](const std::string& message) {
        dialogs().warn(owner_, QString::fromUtf8(kProgramTitle), QString::fromUtf8(message));
    };
    // The delegate's current colours are the defaults, so an empty or unreadable setting leaves
    // the list as it is.
    const auto background =
        settings::read_colour(REG, settings::kListCor1,
                              settings::from_qcolor(delegate_->selection_background()), unreadable);
    const auto text = settings::read_colour(
        REG, settings::kListCor2, settings::from_qcolor(delegate_->selection_text()), unreadable);
    // "Automático" is the system's own selection colours.
    const QPalette palette = owner_->palette();
    delegate_->set_selection_colours(
        settings::to_qcolor(background, palette.color(QPalette::Highlight), palette),
        settings::to_qcolor(text, palette.color(QPalette::HighlightedText), palette));
}

}  // namespace quillora
