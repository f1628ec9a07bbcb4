/*
 * Tests the dialog that extracts an icon from an executable. Clicking bt_open opens the path that
 * ScriptedDialogs::executable returns. The "ntotal" label and the range of the "nicon" spin box
 * then follow the number of icons found, and the spin box chooses which icon the Icone label
 * draws. Clicking bt_salvar writes the icon on show to the path in icon_file. Each test gets a
 * fresh dialog, and the later tests open the dialog from the main window or type into the spin box
 * with key events.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <filesystem>

#include "app/frm_principal.h"
#include "fuzz/hostile_inputs.h"
#include "imaging/ico.h"
#include "platform/display.h"
#include "platform/files.h"
#include "support/fixtures.h"
#include "support/qt_print.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "support/when_shown.h"
#include "tools/frm_executavel.h"
#include "ui/action_table_qt.h"

namespace quillora {
namespace {

// Test executables from the test data folder: one with three icons and one with none.
const std::string kThreeGroups = std::string(QUILLORA_TEST_DATA) + "/exe/icons3_x64.exe";
const std::string kNoIcons = std::string(QUILLORA_TEST_DATA) + "/exe/noicons_x64.exe";

class IconDialog : public ::testing::Test {
  protected:
    void SetUp() override { dialog = std::make_unique<Tform_executavel>(); }
    template <class T>
    T* child(const char* name) {
        T* found = dialog->findChild<T*>(name);
        EXPECT_TRUE(found) << name;
        return found;
    }
    // The enabled state is set by the idle-time update rules, so those rules run first; without
    // update_all the state could lag behind the last change.
    bool save_enabled() {
        dialog->actions().update_all();
        return child<QAbstractButton>("bt_salvar")->isEnabled();
    }
    // The scripted answer stays set after the click, so a later click opens the same file until
    // the test resets it.
    void open(const std::string& path) {
        dialogs.executable = QString::fromStdString(path);
        child<QAbstractButton>("bt_open")->click();
    }
    // The label's pixmap as an image; the image is null when no icon is shown.
    QImage shown() const { return dialog->findChild<QLabel*>("Icone")->pixmap().toImage(); }

    testing::TempDir dir;
    testing::ScriptedDialogs dialogs;
    std::unique_ptr<Tform_executavel> dialog;
};

TEST_F(IconDialog, StartsEmpty) {
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("Extrair Ícone Executável"));
    EXPECT_EQ(dialog->size(), QSize(372, 178));
    EXPECT_EQ(child<QLineEdit>("nomearquivo")->text(), "");
    EXPECT_TRUE(child<QLabel>("ntotal")->isHidden());
    EXPECT_EQ(child<QSpinBox>("nicon")->value(), 1);
    EXPECT_EQ(child<QSpinBox>("nicon")->maximum(), 1);
    EXPECT_FALSE(save_enabled());
    EXPECT_EQ(dialog->icon(), nullptr);
    // After a real open, a cancelled open (no answer) must leave the path field showing the file
    // already loaded.
    open(kThreeGroups);
    dialogs.executable.reset();
    child<QAbstractButton>("bt_open")->click();  // cancelled: nothing changes
    EXPECT_EQ(child<QLineEdit>("nomearquivo")->text(), QString::fromStdString(kThreeGroups));
}

TEST_F(IconDialog, StepsThroughTheIconsAndSavesTheOneOnShow) {
    open(kThreeGroups);
    EXPECT_EQ(child<QLabel>("ntotal")->text(), QString::fromUtf8("3 Ícone(s) Encontrado(s)"));
    EXPECT_FALSE(child<QLabel>("ntotal")->isHidden());
    auto* number = child<QSpinBox>("nicon");
    EXPECT_EQ(number->maximum(), 3);
    ASSERT_NE(dialog->icon(), nullptr);
    const QImage first = shown();
    number->setValue(2);
    ASSERT_NE(dialog->icon(), nullptr);
    EXPECT_NE(shown(), first);
    // The spin box clamps a value above its maximum, so 9 becomes 3.
    number->setValue(9);
    EXPECT_EQ(number->value(), 3);

    number->setValue(2);
    const std::string saved = dir.file("segundo.ico");
    dialogs.icon_file = QString::fromStdString(saved);
    ASSERT_TRUE(save_enabled());
    child<QAbstractButton>("bt_salvar")->click();
    ASSERT_TRUE(files::exists(saved));
    // The written file draws the icon that was on show.
    IconPicture written = IconPicture::read(saved);
    const IconImage& back = written.image();
    EXPECT_EQ(icon_to_image(back), icon_to_image(*dialog->icon()));

    // Another file: back to number 1 and its first icon.
    number->setValue(3);
    // Opening a new file resets the number to 1 even though 3 was chosen before it.
    open(std::string(QUILLORA_TEST_DATA) + "/exe/icon1_x64.dll");
    EXPECT_EQ(number->value(), 1);
    EXPECT_EQ(number->maximum(), 1);
    EXPECT_EQ(child<QLabel>("ntotal")->text(), QString::fromUtf8("1 Ícone(s) Encontrado(s)"));
}

// An image larger than the icon size is shown reduced to fit it, keeping its
// shape, from the top-left corner; the rest is transparent.
TEST_F(IconDialog, LargerImagesAreShownReducedKeepingTheirShape) {
    // A 64 x 32 icon of one colour. The bytes past its first 22 are embedded in a made-up
    // executable, with 64 passed along.
    const std::vector<std::uint8_t> file = testing::solid_icon_file(64, 32, 0xFF00FF);
    const std::vector<std::uint8_t> image(file.begin() + 22, file.end());
    open(dir.write("wide.exe", hostile::executable_with_icon(image, 64)));
    const QImage image_shown = shown();
    // 64 x 32 reduced to fit 32 x 32 keeps its 2:1 shape, which gives 32 x 16 in the top rows.
    // Pixel (31, 15) is the last pixel of the picture, and row 16 is the first transparent row.
    ASSERT_EQ(image_shown.size(), QSize(32, 32));
    EXPECT_EQ(image_shown.pixel(31, 15), qRgba(255, 0, 255, 255));
    EXPECT_EQ(qAlpha(image_shown.pixel(0, 16)), 0);
}

TEST_F(IconDialog, FileWithoutIcons) {
    open(kNoIcons);
    EXPECT_EQ(child<QLabel>("ntotal")->text(), QString::fromUtf8("0 Ícone(s) Encontrado(s)"));
    EXPECT_EQ(dialog->icon(), nullptr);
    EXPECT_TRUE(shown().isNull());
    // Save stays enabled even with no icon loaded; saving then only warns with a system error text
    // and writes no file.
    EXPECT_TRUE(save_enabled());
    dialogs.icon_file = QString::fromStdString(dir.file("nada.ico"));
    child<QAbstractButton>("bt_salvar")->click();
    ASSERT_EQ(dialogs.warnings.size(), 1);
    EXPECT_TRUE(dialogs.warnings[0].startsWith("System Error.  Code: 1402."));
    EXPECT_FALSE(files::exists(dir.file("nada.ico")));
}

// Button b03 on the main window opens the dialog. In each round the dialog loads a file and is
// then cancelled, and the next opening must show an empty path field again.
TEST_F(IconDialog, EveryOpeningStartsAfresh) {
    Tform_principal window;
    window.create_windows();
    window.show();
    std::vector<QString> names;
    for (int round = 0; round < 2; ++round) {
        // WhenShown answers only once the dialog is the active modal window, so the click below
        // returns only after reject() ends that dialog.
        testing::WhenShown<Tform_executavel> answer([&](Tform_executavel* opened) {
            names.push_back(opened->findChild<QLineEdit*>("nomearquivo")->text());
            dialogs.executable = QString::fromStdString(kThreeGroups);
            opened->findChild<QAbstractButton*>("bt_open")->click();
            opened->reject();
        });
        window.findChild<QAbstractButton*>("b03")->click();
    }
    EXPECT_EQ(names, (std::vector<QString>{"", ""}));
}

// Types `keys` into the number field (its text selected first, as a
// double click leaves it) and ends the typing by leaving the field or by Enter.
void type_number(QSpinBox* number, QWidget* elsewhere, const QString& keys, bool enter) {
    // The key events are sent straight to the spin box, but it must also hold the focus so that
    // moving the focus away later ends the edit.
    number->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(number->hasFocus());
    number->selectAll();
    // The text is selected, so Backspace clears all of it; typing an empty string therefore leaves
    // the field empty.
    QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(number, &erase);
    for (const QChar key : keys) {
        // The key code is unknown and only the text is set, so the spin box acts on the character
        // itself.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(key));
        QApplication::sendEvent(number, &press);
    }
    if (enter) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(number, &press);
    } else {
        // Moving the focus away ends the edit, and the spin box then takes the typed value.
        elsewhere->setFocus(Qt::TabFocusReason);
        ASSERT_FALSE(number->hasFocus());
    }
}

TEST_F(IconDialog, TypedNumbersComeIntoTheRange) {
    open(kThreeGroups);
    auto* number = child<QSpinBox>("nicon");
    std::vector<QImage> icons;
    for (int n = 1; n <= 3; ++n) {
        number->setValue(n);
        icons.push_back(shown());
    }
    // Typed values are brought into 1..3: "0", "-4" and an empty field give 1, while "45" and a
    // number too large for an int give 3. Enter also closes the dialog.
    const struct {
        const char* typed;
        bool enter;
        int shown;
    } cases[] = {
        {"9", false, 3}, {"9", true, 3},   {"2", false, 2}, {"0", false, 1},
        {"", false, 1},  {"-4", false, 1}, {"45", true, 3}, {"99999999999999", false, 3},
        {"3", true, 3},  {"1", false, 1},
    };
    for (const auto& c : cases) {
        // The starting value always differs from the expected result, so a case that changed
        // nothing would fail.
        number->setValue(c.shown == 1 ? 2 : 1);  // so that every case changes the number
        dialog->show();
        dialog->activateWindow();
        // Lets the show and the activation take effect before the focus is set.
        QApplication::processEvents();
        type_number(number, child<QLineEdit>("nomearquivo"), QString::fromLatin1(c.typed), c.enter);
        EXPECT_EQ(number->value(), c.shown) << c.typed;
        EXPECT_EQ(number->text(), QString::number(c.shown)) << c.typed;
        EXPECT_TRUE(shown() == icons[static_cast<std::size_t>(c.shown - 1)]) << c.typed;
        // Enter also presses OK.
        EXPECT_EQ(dialog->isVisible(), !c.enter) << c.typed;
    }
}

TEST_F(IconDialog, OkAndCancelarShowTheirPictures) {
    // Each button must carry an icon that really draws at 16 x 16, not just an icon object.
    for (const char* name : {"bt_ok", "bt_cancelar"}) {
        const QIcon icon = child<QAbstractButton>(name)->icon();
        EXPECT_FALSE(icon.isNull()) << name;
        EXPECT_FALSE(icon.pixmap(16, 16).toImage().isNull()) << name;
    }
    EXPECT_EQ(child<QAbstractButton>("bt_ok")->text(), "OK");
    EXPECT_EQ(child<QAbstractButton>("bt_cancelar")->text(), "Cancelar");
}

}  // namespace
}  // namespace quillora
