/*
 * Checks that the main window applies stored settings while it is being built. The two folders go
 * into their line edits, and the list colours and the grid-line flag go into the list's delegate.
 * Each test writes its settings before constructing Tform_principal. Without settings the defaults
 * are an empty save folder, a red selection, yellow text and no grid lines. An unreadable colour
 * is reported once as a warning while the remaining settings still apply.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QTextEdit>
#include <cstdio>

#include "app/frm_erro.h"
#include "app/frm_principal.h"
#include "filelist/list_delegate_qt.h"
#include "settings/settings_store.h"
#include "support/qt_print.h"
#include "support/scripted_dialogs.h"
#include "support/stored_settings.h"
#include "support/when_shown.h"

namespace quillora {
namespace {

using testing::StoredSettings;

TEST(SettingsAtStart, AppliedToTheMainWindow) {
    StoredSettings stored;
    auto store = stored.store();
    store.write_text("DirSalvar", "/tmp/saida");
    store.write_text("DirBuscar", "/tmp/fotos");
    store.write_text("ListCor1", "clNavy");
    // ListCor1 is given by name and ListCor2 as a number; both forms are read, into the selection
    // background and the selection text.
    store.write_text("ListCor2", "$0000FF00");  // green
    store.write_integer("LinhasHorizontais", 1);
    Tform_principal window;
    EXPECT_EQ(window.findChild<QLineEdit*>("diretorio_salvar")->text(), "/tmp/saida");
    EXPECT_EQ(window.findChild<QLineEdit*>("diretorio_buscar")->text(), "/tmp/fotos");
    auto* delegate =
        qobject_cast<ListDelegate*>(window.findChild<QListView*>("lista_arquivos")->itemDelegate());
    // qobject_cast yields null unless the delegate is a ListDelegate, and the ASSERT stops the
    // test before it is used.
    ASSERT_TRUE(delegate);
    EXPECT_EQ(delegate->selection_background(), QColor(0, 0, 128));
    EXPECT_EQ(delegate->selection_text(), QColor(0, 255, 0));
    EXPECT_TRUE(delegate->grid_lines());
}

TEST(SettingsAtStart, DefaultsWithoutSettings) {
    StoredSettings none;
    Tform_principal window;
    EXPECT_EQ(window.findChild<QLineEdit*>("diretorio_salvar")->text(), "");
    auto* delegate =
        qobject_cast<ListDelegate*>(window.findChild<QListView*>("lista_arquivos")->itemDelegate());
    EXPECT_EQ(delegate->selection_background(), QColor(Qt::red));
    EXPECT_EQ(delegate->selection_text(), QColor(Qt::yellow));
    EXPECT_FALSE(delegate->grid_lines());
}

// A colour that cannot be read is said in a box; the program starts with the
// colour it would show without the value, and the file keeps the value.
TEST(SettingsAtStart, ABadColourIsReportedAndTheProgramGoesOn) {
    StoredSettings stored;
    stored.store().write_text("ListCor1", "vermelho");
    stored.store().write_text("DirSalvar", "/tmp/fotos");
    // ScriptedDialogs is created before the window, so the warning raised in the window's
    // constructor is recorded instead of shown.
    testing::ScriptedDialogs dialogs;
    Tform_principal window;
    // The bad value goes out through the warning, not through failure_reported.
    EXPECT_FALSE(failure_reported());
    ASSERT_EQ(dialogs.warnings.size(), 1);
    EXPECT_EQ(dialogs.warnings[0], QString::fromUtf8("O valor \"ListCor1\" das opções não pôde ser "
                                                     "lido.\n'vermelho' is not a valid integer "
                                                     "value"));
    auto* delegate =
        qobject_cast<ListDelegate*>(window.findChild<QListView*>("lista_arquivos")->itemDelegate());
    EXPECT_EQ(delegate->selection_background(), QColor(Qt::red));
    EXPECT_EQ(delegate->selection_text(), QColor(Qt::yellow));
    EXPECT_EQ(window.findChild<QLineEdit*>("diretorio_salvar")->text(), "/tmp/fotos");
    // Reading settings leaves the store as it was, so the unreadable text is still there.
    EXPECT_EQ(stored.store().read_text("ListCor1"), "vermelho");
}

}  // namespace
}  // namespace quillora
