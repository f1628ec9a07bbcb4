// Qt's own dialogs speak Portuguese: every standard dialog the windows open,
// through the program's dialog interface with Qt's real implementation.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QColorDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTranslator>
#include <functional>
#include <memory>

#include "app/translations_qt.h"
#include "support/qt_print.h"
#include "support/temp_dir.h"
#include "support/when_shown.h"
#include "ui/dialogs_qt.h"

namespace quillora {
namespace {

using testing::WhenShown;

// The title, the labels and the button texts a dialog shows.
QStringList texts_of(QWidget* dialog) {
    // The window title comes first, so the title checks use the same list as the labels and
    // buttons.
    QStringList texts{dialog->windowTitle()};
    // isVisibleTo(dialog) keeps only widgets that show when the dialog does, so texts of hidden
    // parts are left out. Empty texts are skipped so a widget without text adds no entry.
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
        if (label->isVisibleTo(dialog) && !label->text().isEmpty())
            texts << label->text();
    }
    // QAbstractButton covers push buttons and tool buttons alike, so every visible button text of
    // the dialog is gathered.
    for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
        if (button->isVisibleTo(dialog) && !button->text().isEmpty())
            texts << button->text();
    }
    return texts;
}

// Qt's widget dialogs, not the desktop's: the ones Qt's translation covers.
class QtDialogTexts : public ::testing::Test {
  protected:
    void SetUp() override {
        // Qt's own widget dialogs have QLabel and button children that texts_of can find. TearDown
        // clears the attribute again, so later tests in the same process get the default.
        QApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
        // An existing icone1.ico gives save_icon a file to replace, which
        // ReplaceQuestionIsPortuguese needs for its overwrite question.
        dir.write("icone1.ico", "existing");
    }
    void TearDown() override { QApplication::setAttribute(Qt::AA_DontUseNativeDialogs, false); }

    // Opens a dialog with `open`, records its texts and cancels it.
    template <class T = QDialog>
    QStringList shown_texts(const std::function<void()>& open) {
        QStringList texts;
        // The watcher is set up before open() because the dialog runs modally and open() returns
        // only once it closes. The callback runs while the dialog is shown, and reject() ends it.
        WhenShown<T> answer([&](T* dialog) {
            texts = texts_of(dialog);
            dialog->reject();
        });
        open();
        // answered() stays false when no dialog of type T was shown, and the empty list returned
        // then fails every expected text.
        EXPECT_TRUE(answer.answered());
        return texts;
    }

    testing::TempDir dir;
    // folder is built from dir, so dir must stay declared above it.
    QString folder = QString::fromStdString(dir.path().string());
    QWidget parent;
};

TEST_F(QtDialogTexts, EveryStandardDialogIsPortuguese) {
    // The unique_ptr owns the translator for the whole test; if it was installed, destroying the
    // QTranslator takes it out of the application again.
    const std::unique_ptr<QTranslator> portuguese(load_qt_translation());
    ASSERT_TRUE(portuguese) << "qtbase_pt_BR is not installed in "
                            << qt_translations_folder().toStdString();
    const PreviewMaker no_preview = [](const QString&) { return QImage(); };
    const QString icon = folder + "/icone1.ico";
    // Each case names itself for the trace, opens one dialog and lists texts that must appear
    // among those shown; other texts may be there too. A leading & is part of the stored text and
    // marks the shortcut letter.
    const struct {
        const char* name;
        std::function<void()> open;
        QStringList expected;
    } cases[] = {
        {"pick_folder",
         [&] { dialogs().pick_folder(&parent, folder); },
         {"Localizar a pasta", "Procurar em:", "Pasta:", "Abrir", "Cancelar"}},
        {"open_pictures",
         [&] {
             dialogs().open_pictures(&parent, "Imagem BMP|*.bmp", folder, QString(), no_preview);
         },
         {"Abrir", "Procurar em:", "&Nome do arquivo:", "Arquivos do tipo:", "&Abrir", "Cancelar"}},
        {"save_list",
         [&] { dialogs().save_list(&parent); },
         {"Salvar como", "Procurar em:", "&Nome do arquivo:", "&Salvar", "Cancelar"}},
        {"open_list",
         [&] { dialogs().open_list(&parent); },
         {"Abrir", "Procurar em:", "&Abrir", "Cancelar"}},
        {"open_executable",
         [&] { dialogs().open_executable(&parent, QString()); },
         {"Abrir", "Arquivos do tipo:", "&Abrir", "Cancelar"}},
        {"save_icon",
         [&] { dialogs().save_icon(&parent, icon); },
         {"Salvar como", "&Nome do arquivo:", "&Salvar", "Cancelar"}},
        {"save_capture",
         [&] { dialogs().save_capture(&parent, QString(), no_preview); },
         {"Salvar como", "Procurar em:", "&Salvar", "Cancelar"}},
        {"pick_colour",
         [&] { dialogs().pick_colour(&parent, Qt::red); },
         {"Selecionar cor", QString::fromUtf8("Cores &básicas"), "OK", "Cancelar"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens its own dialog and cancels it, so the cases do not depend on one
        // another.
        const QStringList texts = shown_texts(c.open);
        for (const QString& text : c.expected)
            EXPECT_TRUE(texts.contains(text))
                << text.toStdString() << " not in " << texts.join(" | ").toStdString();
    }
}

// Saving an icon over an existing file asks first, in Portuguese, and
// "Sim" replaces it.
TEST_F(QtDialogTexts, ReplaceQuestionIsPortuguese) {
    const std::unique_ptr<QTranslator> portuguese(load_qt_translation());
    ASSERT_TRUE(portuguese);
    QString question;
    QStringList buttons;
    // Both watchers live at once: the file dialog is accepted first, and the overwrite question it
    // then raises is answered with Yes.
    WhenShown<QMessageBox> replace([&](QMessageBox* box) {
        question = box->text();
        for (const QAbstractButton* button : box->buttons())
            buttons << button->text();
        box->button(QMessageBox::Yes)->click();
    });
    // QFileDialog::accept() is what its Save button calls.
    WhenShown<QFileDialog> save(
        [](QFileDialog* dialog) { static_cast<QDialog*>(dialog)->accept(); });
    const auto chosen = dialogs().save_icon(&parent, folder + "/icone1.ico");
    EXPECT_TRUE(replace.answered());
    EXPECT_EQ(question, QString::fromUtf8("icone1.ico já existe.\nDeseja substituí-la?"));
    // Sorting makes the check independent of the order in which the box lays out its buttons.
    buttons.sort();
    EXPECT_EQ(buttons, QStringList({QString::fromUtf8("&Não"), "&Sim"}));
    // Answering Yes lets save_icon return the existing path as the chosen name.
    EXPECT_EQ(chosen, std::optional<QString>(folder + "/icone1.ico"));
}

// Without the translation file the program goes on in silence, with Qt's
// English texts.
TEST_F(QtDialogTexts, MissingTranslationLeavesEnglishSilently) {
    // A QtMessageHandler is a plain function pointer, so the lambda cannot capture; a static list
    // is what it can reach. clear() keeps a repeated run from seeing old messages.
    static QStringList messages;
    messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { messages << text; });
    testing::TempDir empty;
    QTranslator* loaded = load_qt_translation(QString::fromStdString(empty.path().string()));
    // The previous handler is put back right after the load, so only messages from loading are
    // caught.
    qInstallMessageHandler(previous);
    EXPECT_EQ(loaded, nullptr);
    // An empty list means that loading from a folder without the file logged nothing at all.
    EXPECT_EQ(messages, QStringList());
    const QStringList texts = shown_texts([&] { dialogs().save_list(&parent); });
    EXPECT_TRUE(texts.contains("Save As")) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains("Cancel")) << texts.join(" | ").toStdString();
}

}  // namespace
}  // namespace quillora
