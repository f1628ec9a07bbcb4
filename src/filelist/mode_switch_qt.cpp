/*
 * Builds the tab strip of the conversion modes and swaps each mode's list in and out of the shared
 * source list as tabs change. A tab change calls leave on the tab whose list is shown, storing
 * that list in the model under its mode, then enter, which takes the new mode's stored list back
 * (through the loading window once it exists) and shows or hides the information panel. shown_tab_
 * records the tab whose list is on screen, because currentIndex has already moved by the time
 * leave runs. select_quietly changes the tab with signals blocked, so nothing is stored or
 * entered, and records shown_tab_ itself.
 */
#include "filelist/mode_switch_qt.h"

#include <QIcon>
#include <QKeySequence>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTabBar>
#include <utility>

#include "engine/frm_carregar.h"
#include "filelist/source_list_model_qt.h"
#include "filelist/source_list_view_qt.h"
#include "platform/files.h"
#include "ui/tab_style_qt.h"

namespace quillora {

ModeSwitch::ModeSwitch(QTabBar* tabs, SourceListView& list, std::function<void(bool)> show_info)
    : QObject(tabs), tabs_(tabs), list_(list), show_info_(std::move(show_info)) {
    // One tab per mode_table entry, in order, so a tab index is the index mode_from_index maps to
    // a mode.
    for (const ModeInfo& mode : mode_table()) {
        tabs_->addTab(
            QString::fromUtf8(mode.tab_caption.data(), static_cast<int>(mode.tab_caption.size())));
    }
    const char* tab_pictures[] = {":/tab0_bmp_jpg.svg", ":/tab1_jpg_bmp.svg", ":/tab2_ico_bmp.svg",
                                  ":/tab3_ico_jpg.svg"};
    // QWidget::setStyle does not take ownership, so parenting the style to the tab strip deletes
    // it with the strip.
    auto* tab_style = new TabStyle;
    tab_style->setParent(tabs_);
    tabs_->setStyle(tab_style);
    tabs_->setIconSize(QSize(35, 16));
    for (int i = 0; i < kModeCount; ++i)
        tabs_->setTabIcon(i, QIcon(tab_pictures[i]));
    // A keyboard stop: the arrow keys move between the modes when it has the
    // focus, and the usual keys for the next and previous page switch modes
    // from anywhere in its window.
    tabs_->setFocusPolicy(Qt::StrongFocus);
    tabs_->setAccessibleName(QString::fromUtf8("Modo de Conversão"));
    QWidget* window = tabs_->window();
    // Shift+Tab can arrive as Key_Backtab, so both forms are bound.
    const std::pair<QKeySequence, int> keys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1},
    };
    for (const auto& [key, step] : keys) {
        // Each shortcut belongs to the window, so it works wherever the focus is within it.
        auto* shortcut = new QShortcut(key, window);
        connect(shortcut, &QShortcut::activated, this, [this, step] { step_mode(step); });
    }
    tabs_->setAttribute(Qt::WA_Hover);
    tabs_->setExpanding(false);
    tabs_->setDrawBase(false);
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        // shown_tab_ still holds the old tab here; the new index is recorded only after its list
        // is stored.
        leave(shown_tab_);
        shown_tab_ = index;
        enter();
    });
    // Only the starting tab is recorded; no list is entered here.
    shown_tab_ = tabs_->currentIndex();
}

void ModeSwitch::create_loading_window(QWidget* parent) {
    loading_ = new Tform_carregar(parent);
    loading_->hide();
}

Mode ModeSwitch::current() const {
    // An index with no mode, such as -1 with no tabs, falls back to BmpToJpeg.
    return mode_from_index(tabs_->currentIndex()).value_or(Mode::BmpToJpeg);
}

void ModeSwitch::leave(int index) {
    const auto mode = mode_from_index(index);
    if (!mode)
        return;
    list_.model().store(*mode);
    list_.refresh_count();
}

void ModeSwitch::enter(bool at_creation) {
    const Mode mode = current();
    descriptor_ = std::string(mode_info(mode).descriptor);
    SourceListModel& model = list_.model();
    std::span<const std::string> stored;
    // model.enter gives the mode's stored paths, which are appended below.
    list_.quietly([&] { stored = model.enter(mode); });
    if (!stored.empty()) {
        // The stored list goes back in pieces, with the loading window
        // painted meanwhile.
        if (loading_) {
            loading_->begin();
            loading_->copy(stored,
                           [&](std::span<const std::string> paths) { model.append(paths); });
            loading_->end();
        } else {
            model.append(stored);
        }
    }
    if (!at_creation)
        list_.refresh_count();
    // When the first path no longer exists, the panel stays as it was and nothing is selected.
    if (list_.count() == 0) {
        show_info_(false);
    } else if (files::exists(model.path_at(0))) {
        show_info_(true);
        list_.select_first_and_show();
    }
}

void ModeSwitch::enter_without_storing(Mode mode) {
    // The mode's value is its tab index; with signals blocked the shown list is not stored before
    // enter.
    select_quietly(static_cast<int>(mode));
    enter();
}

void ModeSwitch::reset() {
    list_.clear(/*all=*/true);
    show_info_(false);
    // Quiet selection means no leave or enter, so the descriptor is set by hand.
    select_quietly(0);
    descriptor_ = std::string(mode_info(Mode::BmpToJpeg).descriptor);
    list_.refresh_count();
}

void ModeSwitch::step_mode(int step) {
    const int count = tabs_->count();
    // Adding count keeps the sum non-negative before the modulo: from tab 0 with step -1 and four
    // tabs, (0 - 1 + 4) % 4 = 3, the last tab.
    tabs_->setCurrentIndex((tabs_->currentIndex() + step + count) % count);
}

void ModeSwitch::select_quietly(int index) {
    {
        // The blocker ends with this block, so signals flow again before shown_tab_ is read.
        const QSignalBlocker quiet(tabs_);
        tabs_->setCurrentIndex(index);
    }
    shown_tab_ = tabs_->currentIndex();
}

}  // namespace quillora
