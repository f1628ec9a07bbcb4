/*
 * GUI tests of how files get into the main window's list. Pressing bt_buscar opens the
 * Tform_definir selection dialog, which each test answers through when_shown: s_01 picks files by
 * hand through the scripted pictures dialog, and s_02 searches the folder typed in
 * diretorio_buscar, with or without subfolders. The fixture's window, dir, list, dialogs,
 * picture() and enabled() come from MainWindowTest. After each addition the tests check the list
 * model's rows, the current row, the file-name and counter labels, and what the dialogs were
 * given.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <filesystem>

#include "app/frm_principal.h"
#include "filelist/frm_buscar.h"
#include "filelist/frm_definir.h"
#include "filelist/preview_qt.h"
#include "filelist/source_list_view_qt.h"
#include "imaging/bmp.h"
#include "support/fixtures.h"
#include "support/main_window_test.h"
#include "support/qt_print.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "support/when_shown.h"
#include "ui/action_table_qt.h"

namespace quillora {
namespace {

using testing::TempDir;
using testing::when_shown;

class AddingFiles : public testing::MainWindowTest {
  protected:
    // The window is shown before each test, and the search field points at the test's temporary
    // folder, so bt_buscar starts enabled and folder searches read that folder.
    void SetUp() override {
        MainWindowTest::SetUp();
        window->show();
        search_dir = window->findChild<QLineEdit*>("diretorio_buscar");
        search_dir->setText(QString::fromStdString(dir.path().string()));
    }
    // Presses bt_buscar and answers the selection dialog.
    void add(bool search, bool subdirectories = false) {
        // The answer is registered before the click, because the click is what opens the dialog
        // and the handler must already be waiting when it appears.
        when_shown<Tform_definir>([=](Tform_definir* d) {
            d->findChild<QRadioButton*>(search ? "s_02" : "s_01")->setChecked(true);
            d->findChild<QCheckBox*>("subdir")->setChecked(subdirectories);
            d->findChild<QPushButton*>("bt_ok")->click();
        });
        // Enabled states are recomputed first, so bt_buscar reflects the current search folder
        // before it is clicked.
        window->actions().update_all();
        window->findChild<QAbstractButton*>("bt_buscar")->click();
    }

    QLineEdit* search_dir = nullptr;
};

TEST_F(AddingFiles, ButtonNeedsASearchFolder) {
    EXPECT_TRUE(enabled("bt_buscar"));
    search_dir->clear();
    EXPECT_FALSE(enabled("bt_buscar"));
}

// Five files are already listed. The chooser returns three paths, one of them never written to
// disk. The list still grows from 5 to 8 rows, so a chosen path is added without checking that it
// exists. Row 0 (old0.bmp) stays the one shown.
TEST_F(AddingFiles, ChosenFilesFollowTheListAndTheFirstItemIsShown) {
    std::vector<std::string> five;
    for (int i = 0; i < 5; ++i)
        five.push_back(picture("old" + std::to_string(i) + ".bmp"));
    window->source_list().append(five);
    QString seen_filter, seen_directory, seen_last;
    dialogs.pictures = [&](const QString& filter, const QString& directory, const QString& last) {
        seen_filter = filter;
        seen_directory = directory;
        seen_last = last;
        return std::optional<QStringList>(
            {QString::fromStdString(picture("n1.bmp")), QString::fromStdString(picture("n2.bmp")),
             QString::fromStdString(dir.file("typed-but-missing.bmp"))});
    };
    add(false);
    EXPECT_EQ(list->model()->rowCount(), 8);
    EXPECT_EQ(list->currentIndex().row(), 0);
    EXPECT_EQ(window->findChild<QLabel*>("n_arquivo")->text(), "old0.bmp");
    EXPECT_EQ(window->findChild<QLabel*>("total_arquivos")->text(), "8 Arquivo(s) Adicionado(s)");
    EXPECT_EQ(seen_filter, "Imagem Bitmap (*.bmp)|*.bmp");
    EXPECT_EQ(seen_directory, search_dir->text());
    EXPECT_EQ(seen_last, "");
    // The path that was never written is the last row, so chosen paths are appended in the
    // chooser's order.
    EXPECT_EQ(window->source_list().lists().shown().back(), dir.file("typed-but-missing.bmp"));

    // The second time the dialog starts from the first file chosen before,
    // and the selection dialog shows the last choice.
    bool manual_still_chosen = false;
    when_shown<Tform_definir>([&](Tform_definir* d) {
        manual_still_chosen = d->findChild<QRadioButton*>("s_01")->isChecked();
        d->findChild<QPushButton*>("bt_cancelar")->click();
    });
    window->findChild<QAbstractButton*>("bt_buscar")->click();
    EXPECT_TRUE(manual_still_chosen);
    EXPECT_EQ(list->model()->rowCount(), 8);  // cancelled: nothing changes
    // Returning no list stands for a cancelled chooser: the list keeps its 8 rows, and the "last"
    // argument is now the first path chosen the previous time.
    dialogs.pictures = [&](const QString&, const QString&, const QString& last) {
        seen_last = last;
        return std::nullopt;
    };
    add(false);
    EXPECT_EQ(seen_last, QString::fromStdString(dir.file("n1.bmp")));
    EXPECT_EQ(list->model()->rowCount(), 8);
}

// s_01 is the default. The subfolder box is enabled only while s_02 is chosen, and switching back
// to s_01 greys it without clearing its tick.
TEST_F(AddingFiles, SelectionDialog) {
    Tform_definir* definir = window->definir();
    EXPECT_EQ(definir->windowTitle(), QString::fromUtf8("Seleção de Arquivos"));
    EXPECT_EQ(definir->size(), QSize(315, 193));
    auto* subdir = definir->findChild<QCheckBox*>("subdir");
    EXPECT_TRUE(definir->findChild<QRadioButton*>("s_01")->isChecked());
    EXPECT_FALSE(subdir->isEnabled());
    definir->findChild<QRadioButton*>("s_02")->setChecked(true);
    EXPECT_TRUE(subdir->isEnabled());
    subdir->setChecked(true);
    definir->findChild<QRadioButton*>("s_01")->setChecked(true);
    EXPECT_FALSE(subdir->isEnabled());
    EXPECT_TRUE(subdir->isChecked());  // keeps its tick while disabled
}

// bt_aumentar stays disabled until a picture is shown. The preview dialog takes the picture's own
// 300x200 size and its file name as caption, and opening it leaves the current row unchanged.
TEST_F(AddingFiles, PreviewAtTheRealSize) {
    EXPECT_FALSE(enabled("bt_aumentar"));
    window->source_list().append({picture("foto.bmp", 300, 200)});
    window->list_view().select_first_and_show();
    EXPECT_TRUE(enabled("bt_aumentar"));
    QSize shown_size;
    QString caption;
    when_shown<QDialog>([&](QDialog* preview) {
        shown_size = preview->size();
        caption = preview->windowTitle();
        preview->close();
    });
    window->findChild<QAbstractButton*>("bt_aumentar")->click();
    EXPECT_EQ(shown_size, QSize(300, 200));
    EXPECT_EQ(caption, "foto.bmp");
    EXPECT_EQ(list->currentIndex().row(), 0);

    // A picture that went away since it was shown: a warning, no window.
    std::filesystem::remove(dir.file("foto.bmp"));
    window->findChild<QAbstractButton*>("bt_aumentar")->click();
    ASSERT_EQ(dialogs.warnings.size(), 1);
    EXPECT_TRUE(dialogs.warnings[0].startsWith("Cannot open file"));
}

// Each folder's files in name order, then its subfolders.
TEST_F(AddingFiles, DirectorySearchTakesTheModesFilesInTreeOrder) {
    // Tab 1 makes the search look for *.jpg and *.jpeg. In the list below, .jpe, .jpgx and .txt
    // must be skipped, and capital extensions must match.
    window->findChild<QTabBar*>("Tab")->setCurrentIndex(1);  // JPEG to BMP: "*.jpg; *.jpeg"
    std::filesystem::create_directories(dir.file("sub/deeper"));
    for (const char* name : {"photo.jpg", "PHOTO.JPG", "photo.jpeg", "photo.jpe", "photo.jpgx",
                             "sub/a.jpg", "sub/deeper/b.JPEG", "sub/c.txt"}) {
        dir.write(name, "x");
    }
    // Strips the temporary folder and its separator from each listed path, leaving names relative
    // to it.
    auto names = [this] {
        std::vector<std::string> shown;
        for (const std::string& path : window->source_list().lists().shown())
            shown.push_back(path.substr(dir.path().string().size() + 1));
        return shown;
    };
    add(true, false);
    // Names are ordered ignoring case: photo.jpeg comes before photo.jpg because e precedes g, and
    // PHOTO.JPG comes just ahead of its lowercase twin.
    EXPECT_EQ(names(), (std::vector<std::string>{"photo.jpeg", "PHOTO.JPG", "photo.jpg"}));
    EXPECT_EQ(window->findChild<QLabel*>("total_arquivos")->text(), "3 Arquivo(s) Adicionado(s)");
    EXPECT_EQ(list->currentIndex().row(), 0);
    EXPECT_TRUE(window->isEnabled());
    EXPECT_TRUE(window->findChild<QTabBar*>("Tab")->isEnabled());

    add(true, true);  // the same folder again, with subfolders: everything again, then below
    // The list is not cleared between searches. The second search appends the top folder's three
    // files again, then sub, then sub/deeper.
    EXPECT_EQ(names(), (std::vector<std::string>{"photo.jpeg", "PHOTO.JPG", "photo.jpg",
                                                 "photo.jpeg", "PHOTO.JPG", "photo.jpg",
                                                 "sub/a.jpg", "sub/deeper/b.JPEG"}));
}

// A folder that does not exist yields an empty list and a zero count, and the window comes back
// enabled.
TEST_F(AddingFiles, SearchOfAMissingFolderAddsNothing) {
    search_dir->setText(QString::fromStdString(dir.file("nowhere")));
    add(true, true);
    EXPECT_EQ(list->model()->rowCount(), 0);
    EXPECT_EQ(window->findChild<QLabel*>("total_arquivos")->text(), "0 Arquivo(s) Adicionado(s)");
    EXPECT_TRUE(window->isEnabled());
}

// 1500 folders with 2 files each give 3000 files. The row count must end strictly between 0 and
// 3000, so the search stopped part way.
TEST_F(AddingFiles, CancelledSearchKeepsWhatItFound) {
    // More files than one batch of found paths holds.
    for (int d = 0; d < 1500; ++d) {
        const std::string sub = "d" + std::to_string(d);
        std::filesystem::create_directory(dir.file(sub));
        for (int f = 0; f < 2; ++f)
            dir.write(sub + "/f" + std::to_string(f) + ".bmp", "x");
    }
    // Cancel is pressed as soon as the first batch reaches the list, while
    // the search still runs.
    int searching_when_added = 0;
    QObject::connect(list->model(), &QAbstractItemModel::rowsInserted,
                     [this, &searching_when_added] {
                         // Rows that arrive after the search has stopped are ignored. The count of
                         // 1 expected below shows that no further batch arrives while the search
                         // is still running once Cancel is pressed.
                         if (!window->buscar()->searching())
                             return;
                         ++searching_when_added;
                         window->buscar()->findChild<QPushButton*>("bt_cancel")->click();
                     });
    add(true, true);
    EXPECT_EQ(searching_when_added, 1);
    EXPECT_GT(list->model()->rowCount(), 0);
    EXPECT_LT(list->model()->rowCount(), 3000);
    EXPECT_EQ(window->findChild<QLabel*>("total_arquivos")->text(),
              QString("%1 Arquivo(s) Adicionado(s)").arg(list->model()->rowCount()));
    EXPECT_TRUE(window->isEnabled());
    EXPECT_TRUE(window->buscar()->isHidden());
}

}  // namespace
}  // namespace quillora
