// The main window as the window tests drive it: made with its other windows,
// its dialogs answered by script, a temporary folder for its pictures, and
// its buttons pressed as a user presses them.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QListView>
#include <QTabBar>
#include <memory>
#include <string>

#include "app/frm_principal.h"
#include "imaging/bmp.h"
#include "support/fixtures.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "ui/action_table_qt.h"

namespace quillora::testing {

class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window = std::make_unique<Tform_principal>();
        window->create_windows();
        list = window->findChild<QListView*>("lista_arquivos");
        tab = window->findChild<QTabBar*>("Tab");
        ASSERT_TRUE(list && tab);
    }

    // A BMP picture of that size in the temporary folder; its path.
    std::string picture(const std::string& name, int w = 12, int h = 9) {
        write_bmp(pattern_bitmap(w, h), dir.file(name));
        return dir.file(name);
    }
    QAbstractButton* button(const char* object) {
        auto* b = window->findChild<QAbstractButton*>(object);
        EXPECT_TRUE(b) << object;
        return b;
    }
    // Clicks a button as the user does: after the event queue ran empty.
    void click(const char* object) {
        window->actions().update_all();
        button(object)->click();
    }
    // The enabled state as the idle-time rules leave it.
    bool enabled(const char* object) {
        window->actions().update_all();
        return button(object)->isEnabled();
    }
    // Makes `row` the current entry, as the user does.
    void select(int row) { list->setCurrentIndex(list->model()->index(row, 0)); }

    TempDir dir;
    ScriptedDialogs dialogs;
    std::unique_ptr<Tform_principal> window;
    QListView* list = nullptr;
    QTabBar* tab = nullptr;
};

}  // namespace quillora::testing
