// Every window can be worked with the keyboard alone: the keys reach the
// controls through the focus and the shortcuts, as a user's keyboard does.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "app/frm_principal.h"
#include "filelist/frm_definir.h"
#include "filelist/source_list_view_qt.h"
#include "imaging/bmp.h"
#include "platform/display.h"
#include "platform/files.h"
#include "settings/colour_picker_qt.h"
#include "settings/colour_qt.h"
#include "settings/frm_config.h"
#include "support/fixtures.h"
#include "support/keys.h"
#include "support/main_window_test.h"
#include "support/qt_print.h"
#include "support/scripted_dialogs.h"
#include "support/stored_settings.h"
#include "support/temp_dir.h"
#include "support/when_shown.h"
#include "tools/frm_executavel.h"
#include "tools/frm_screen.h"
#include "ui/action_table_qt.h"

namespace quillora {
namespace {

using testing::press;

// Returns an empty string when no widget has the focus, so a lost focus fails the comparison
// instead of dereferencing null.
QString focused() {
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QString();
}

// The object names of the controls Tab gives the focus to, `presses` times.
std::set<QString> tab_round(int presses) {
    // A set keeps each name once whatever the order. Pressing more times than there are stops only
    // wraps around, and a control Tab never reaches shows up as absent.
    std::set<QString> seen;
    for (int i = 0; i < presses; ++i) {
        press(Qt::Key_Tab);
        seen.insert(focused());
    }
    return seen;
}

// Activates the main window after the base setup, so the keys sent by press() reach the focused
// control in it.
class MainWindowKeys : public testing::MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        testing::activate(*window);
    }
    // Pictures are 8 x 8 here; these tests need files in the list, not their look.
    std::string picture(const std::string& name) { return MainWindowTest::picture(name, 8, 8); }
    // Gives the focus as if Tab had moved it there. The named child must exist, since a null from
    // findChild is used directly.
    void focus(const char* name) {
        window->findChild<QWidget*>(name)->setFocus(Qt::TabFocusReason);
    }

    // The settings the window reads at creation: a key of the test's own.
    testing::StoredSettings stored;
};

// Disabled controls drop out of the Tab chain. So the list gets a selected file, both folder
// fields get a path, and update_all recomputes the enabled states before the round. With an empty
// list and empty fields, b02, bt_buscar, bt_aumentar and d_04 are off.
TEST_F(MainWindowKeys, TabReachesEveryControl) {
    window->source_list().append({picture("a.bmp")});
    window->list_view().select_first_and_show();
    window->findChild<QLineEdit*>("diretorio_salvar")
        ->setText(QString::fromStdString(dir.path().string()));
    window->findChild<QLineEdit*>("diretorio_buscar")
        ->setText(QString::fromStdString(dir.path().string()));
    window->actions().update_all();
    focus("b01");
    const std::set<QString> seen = tab_round(40);
    for (const char* control :
         {"b01", "b02", "b03", "b04", "b05", "b06", "Tab", "lista_arquivos", "d_01", "d_02", "d_03",
          "d_04", "bt_aumentar", "diretorio_salvar", "diretorio_buscar", "bt_buscar"}) {
        EXPECT_TRUE(seen.count(control)) << control;
    }
}

TEST_F(MainWindowKeys, ModeKeysFromAnywhereInTheWindow) {
    // Each case starts on tab `from`. Ctrl+Tab and Ctrl+PageDown go to the next mode;
    // Ctrl+Shift+Tab, Ctrl+Shift+Backtab and Ctrl+PageUp go to the previous one. Both ends wrap:
    // Ctrl+Tab from 3 gives 0, and Ctrl+Shift+Backtab from 0 gives 3.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int from, to;
    } cases[] = {
        {Qt::Key_Tab, Qt::ControlModifier, 0, 1},
        {Qt::Key_Tab, Qt::ControlModifier, 3, 0},
        {Qt::Key_PageDown, Qt::ControlModifier, 1, 2},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 0, 3},
        {Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, 2, 1},
        {Qt::Key_PageUp, Qt::ControlModifier, 1, 0},
    };
    // The mode keys must work whether the list, a line edit or a button has the focus.
    for (const char* place : {"lista_arquivos", "diretorio_salvar", "b01"}) {
        for (const auto& c : cases) {
            // The trace names the focused control and the starting tab of a failing case.
            SCOPED_TRACE(std::string(place) + " " + std::to_string(c.from));
            tab->setCurrentIndex(c.from);
            focus(place);
            press(c.key, c.modifiers);
            EXPECT_EQ(tab->currentIndex(), c.to);
        }
    }
}

TEST_F(MainWindowKeys, ArrowsOnTheTabStripAndModesKeepTheirLists) {
    const std::string a = picture("a.bmp");
    window->source_list().append({a});
    focus("Tab");
    // With the tab strip focused, Right moves to mode 1, which has its own empty list while mode
    // 0's file waits stored.
    press(Qt::Key_Right);
    EXPECT_EQ(tab->currentIndex(), 1);
    EXPECT_EQ(list->model()->rowCount(), 0);
    press(Qt::Key_Left);
    EXPECT_EQ(tab->currentIndex(), 0);
    EXPECT_EQ(window->source_list().lists().shown(), std::vector<std::string>{a});
    // The offscreen platform makes the loading window, shown meanwhile, the
    // active one; a desktop leaves the main window active.
    testing::activate(*window);
    focus("lista_arquivos");
    press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(tab->currentIndex(), 1);
    EXPECT_EQ(list->model()->rowCount(), 0);
    press(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(window->source_list().lists().shown(), std::vector<std::string>{a});
}

TEST_F(MainWindowKeys, DeleteAndEnterInTheList) {
    const std::string a = picture("a.bmp"), b = picture("b.bmp");
    window->source_list().append({a, b});
    window->list_view().select_first_and_show();
    window->actions().update_all();
    // Delete in another control is that control's own.
    focus("diretorio_salvar");
    press(Qt::Key_Delete);
    EXPECT_EQ(list->model()->rowCount(), 2);

    // From the list, Delete removes the selected first row, a, from the list only; the file on
    // disk stays.
    focus("lista_arquivos");
    press(Qt::Key_Delete);
    EXPECT_EQ(window->source_list().lists().shown(), std::vector<std::string>{b});
    EXPECT_TRUE(files::exists(a));

    // After the deletion b is the current row, and update_all refreshes the actions so Return acts
    // on b.
    window->actions().update_all();
    QString previewed;
    // The handler records the dialog's object name and title, then closes it so press() returns.
    // b.bmp in the title shows which file was previewed.
    testing::WhenShown<QDialog> answer([&](QDialog* preview) {
        previewed = preview->objectName() + ' ' + preview->windowTitle();
        preview->close();
    });
    press(Qt::Key_Return);
    EXPECT_EQ(previewed, "preview b.bmp");
}

// A list by the directory search: the folder typed into its field, the
// search button by Tab and Space, the selection dialog answered by the arrow
// keys, Tab, Space and Enter.
TEST_F(MainWindowKeys, ListByTheDirectorySearch) {
    const std::string a = picture("a.bmp");
    std::filesystem::create_directory(dir.file("sub"));
    const std::string b = picture("sub/b.bmp");
    // From the save folder field, Tab must land next on the search folder field, which the ASSERT
    // checks before anything is typed.
    focus("diretorio_salvar");
    press(Qt::Key_Tab);
    ASSERT_EQ(focused(), "diretorio_buscar");
    // keyClicks types the folder one character at a time into the focused field.
    QTest::keyClicks(QApplication::focusWidget(), QString::fromStdString(dir.path().string()));
    // bt_buscar is off while the search field is empty. Refreshing the actions enables it, so Tab
    // can reach it.
    window->actions().update_all();
    press(Qt::Key_Tab);
    ASSERT_EQ(focused(), "bt_buscar");

    // Runs when the selection dialog shows. It activates the dialog so the keys go there, moves to
    // the second choice with Down, ticks subdir with Space and accepts with Return.
    testing::WhenShown<Tform_definir> answer([](Tform_definir* definir) {
        testing::activate(*definir);
        press(Qt::Key_Down);  // "Busca Por Diretórios"
        press(Qt::Key_Tab);   // "Incluir SubDiretórios", enabled by the choice
        EXPECT_EQ(focused(), "subdir");
        press(Qt::Key_Space);
        press(Qt::Key_Return);
    });
    // Space clicks the focused bt_buscar, which opens the dialog answered above.
    press(Qt::Key_Space);
    EXPECT_TRUE(answer.answered());
    std::vector<std::string> listed = window->source_list().lists().shown();
    // Sorted, because only which files were found is checked, not the order of the search.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{a, b}));
}

// The folder fields' browse buttons take no focus; Alt+Down and F4 in a
// field open its folder dialog.
TEST_F(MainWindowKeys, FolderFieldsBrowseByAltDownAndF4) {
    // Each call to the folder dialog records its starting folder and answers the temporary folder.
    // Two entries mean Alt+Down and F4 each opened it once.
    QStringList asked;
    dialogs.folder = [&](const QString& initial) -> std::optional<QString> {
        asked << initial;
        return QString::fromStdString(dir.path().string());
    };
    focus("diretorio_salvar");
    press(Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(window->findChild<QLineEdit*>("diretorio_salvar")->text(),
              QString::fromStdString(dir.path().string()));
    focus("diretorio_buscar");
    press(Qt::Key_F4);
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(window->findChild<QLineEdit*>("diretorio_buscar")->text(),
              QString::fromStdString(dir.path().string()));
}

// The minimum size is the designed 590 x 518, and a request to shrink below it is held at that
// size.
TEST_F(MainWindowKeys, CannotBeMadeSmallerThanItsDesignedSize) {
    EXPECT_EQ(window->minimumSize(), QSize(590, 518));
    window->resize(300, 200);
    EXPECT_EQ(window->size(), QSize(590, 518));
}

// Fixture for dialogs made on their own, without the main window. The temporary folder, the
// scripted dialog answers and the test's settings live for the whole test.
class DialogKeys : public ::testing::Test {
  protected:
    testing::TempDir dir;
    testing::ScriptedDialogs dialogs;
    testing::StoredSettings stored;
};

TEST_F(DialogKeys, IconDialogOpensAndSavesFromTheKeyboard) {
    Tform_executavel dialog;
    testing::activate(dialog);
    // Starting from OK, three Tab presses must visit Cancelar, the path field and the open button,
    // in that order.
    dialog.findChild<QWidget*>("bt_ok")->setFocus(Qt::TabFocusReason);
    // In order: OK, Cancelar, the path, the open button (saving waits for a file).
    std::vector<QString> order;
    for (int i = 0; i < 3; ++i) {
        press(Qt::Key_Tab);
        order.push_back(focused());
    }
    EXPECT_EQ(order, (std::vector<QString>{"bt_cancelar", "nomearquivo", "bt_open"}));

    // The open dialog answers an executable from the test data. Space on the focused open button
    // puts it in the path field.
    dialogs.executable = QString::fromUtf8(QUILLORA_TEST_DATA "/exe/icons3_x64.exe");
    press(Qt::Key_Space);
    EXPECT_EQ(dialog.findChild<QLineEdit*>("nomearquivo")->text(), *dialogs.executable);
    // With a file named, update_all enables saving, so the next Tab reaches bt_salvar, which the
    // first round skipped.
    dialog.actions().update_all();
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), "bt_salvar");
    // The save dialog answers icone.ico in the temporary folder, and Space on bt_salvar must write
    // that file.
    dialogs.icon_file = QString::fromStdString(dir.file("icone.ico"));
    press(Qt::Key_Space);
    EXPECT_TRUE(files::exists(dir.file("icone.ico")));
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), "nicon");
    press(Qt::Key_Up);
    EXPECT_EQ(dialog.findChild<QSpinBox*>("nicon")->value(), 2);
}

TEST_F(DialogKeys, CaptureViewerSavesWithEnterAndCtrlS) {
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* file;
    } cases[] = {
        {Qt::Key_Return, Qt::NoModifier, "return.bmp"},
        {Qt::Key_Enter, Qt::KeypadModifier, "enter.bmp"},
        {Qt::Key_S, Qt::ControlModifier, "ctrl_s.bmp"},
    };
    // Each key form gets its own file name from the save dialog, so each file found afterwards
    // shows that very key saved. Keypad Enter carries KeypadModifier, as a keypad delivers it.
    Tform_screen viewer;
    // A 16 x 8 pattern gives the viewer a picture to save.
    viewer.set_picture(testing::pattern_bitmap(16, 8));
    testing::activate(viewer);
    viewer.setFocus();
    for (const auto& c : cases) {
        dialogs.capture_file = QString::fromStdString(dir.file(c.file));
        press(c.key, c.modifiers);
        EXPECT_TRUE(files::exists(dir.file(c.file))) << c.file;
    }
}

// Alt+L, Alt+C and Alt+D select pages 2, 1 and 0. After each, twelve Tab presses collect the
// focused names, and their union must hold every option of the three pages.
TEST_F(DialogKeys, OptionPagesByTheirMnemonicsAndEveryOptionByTab) {
    Tform_config dialog;
    testing::activate(dialog);
    auto* pages = dialog.findChild<QTabWidget*>("paginas");
    std::set<QString> seen;
    for (const auto& [letter, page] :
         {std::pair{Qt::Key_L, 2}, std::pair{Qt::Key_C, 1}, std::pair{Qt::Key_D, 0}}) {
        press(letter, Qt::AltModifier);
        EXPECT_EQ(pages->currentIndex(), page);
        const std::set<QString> round = tab_round(12);
        seen.insert(round.begin(), round.end());
    }
    for (const char* option :
         {"dir_salvar", "dir_buscar", "manter_subpastas", "minimizar", "cor1", "cor2", "linhash"}) {
        EXPECT_TRUE(seen.count(option)) << option;
    }
    auto* grid = dialog.findChild<QCheckBox*>("linhash");
    // Alt+L returns to the page holding linhash before it is focused, since a widget on a hidden
    // page cannot take the focus. Space then ticks it.
    press(Qt::Key_L, Qt::AltModifier);
    grid->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space);
    EXPECT_TRUE(grid->isChecked());
}

TEST_F(DialogKeys, ColourPickersByArrowsAndEnter) {
    // Red at index 16 being row 2, column 0 gives eight swatches a row. From 16: Right gives 17
    // and Up gives 8; Left steps to 15 and Down to 23; Home picks the default. Up thrice passes 8
    // and 0 to the default. Down thrice passes 24 and 32 to Outras cores, which takes
    // dialogs.colour. End then Up ends on 32, where Down had left the swatches.
    const auto palette = ColourPicker::palette_colours();
    dialogs.colour = QColor(1, 2, 3);
    const struct {
        std::vector<Qt::Key> keys;
        settings::Colour chosen;
    } cases[] = {
        // The drop-down opens on red, row 2 column 0 of the swatches.
        {{Qt::Key_Right}, palette[17].value},
        {{Qt::Key_Up}, palette[8].value},
        {{Qt::Key_Left, Qt::Key_Down}, palette[23].value},
        {{Qt::Key_Home}, settings::kColourDefault},
        {{Qt::Key_Up, Qt::Key_Up, Qt::Key_Up}, settings::kColourDefault},
        {{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, settings::from_qcolor(*dialogs.colour)},
        {{Qt::Key_End, Qt::Key_Up}, palette[32].value},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys.size());
        // A fresh dialog for each case, so one case's chosen colour is not the next case's start.
        Tform_config dialog;
        testing::activate(dialog);
        press(Qt::Key_L, Qt::AltModifier);
        auto* picker = dialog.findChild<ColourPicker*>("cor1");
        picker->setFocus(Qt::TabFocusReason);
        QString first_focus;
        // Runs while the drop-down is up. It records where the focus starts, then sends the case's
        // keys and Return to choose.
        testing::WhenPopup answer([&](QWidget*) {
            first_focus = focused();
            for (Qt::Key key : c.keys)
                press(key);
            press(Qt::Key_Return);
        });
        // Space on the focused picker opens its drop-down.
        press(Qt::Key_Space);
        EXPECT_EQ(first_focus, "cor_16");
        EXPECT_EQ(picker->colour(), c.chosen);
        // Choosing by Return must also close the drop-down.
        EXPECT_FALSE(picker->drop_down()->isVisible());
    }
}

// The drop-down's two buttons, and the picker's tooltip for the default colour, read in
// Portuguese.
TEST_F(DialogKeys, ColourPickerTextsArePortuguese) {
    ColourPicker picker;
    EXPECT_EQ(picker.drop_down()->findChild<QAbstractButton*>("automatico")->text(),
              QString::fromUtf8("Automático"));
    EXPECT_EQ(picker.drop_down()->findChild<QAbstractButton*>("outras_cores")->text(),
              QString::fromUtf8("Outras cores…"));
    picker.set_colour(settings::kColourDefault);
    EXPECT_EQ(picker.toolTip(), QString::fromUtf8("Automático"));
}

}  // namespace
}  // namespace quillora
