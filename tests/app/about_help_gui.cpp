/*
 * GUI tests of the about box, the help action and the exit action, run against a main window with
 * its child windows created. OpenedUrls captures the desktop URL requests so no browser or help
 * viewer starts, and WhenShown answers modal dialogs as a user would.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <filesystem>

#include "app/frm_principal.h"
#include "app/frm_sobre.h"
#include "platform/maker.h"
#include "support/keys.h"
#include "support/qt_print.h"
#include "support/when_shown.h"

namespace quillora {
namespace {

// Records the addresses the program asks the desktop to open.
class OpenedUrls : public QObject {
    Q_OBJECT
  public:
    // Registers itself for both schemes the program opens, calling its open slot by name; the
    // destructor unregisters them so the handler never outlives the object.
    OpenedUrls() {
        for (const char* scheme : {"https", "file"})
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~OpenedUrls() override {
        for (const char* scheme : {"https", "file"})
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QList<QUrl> urls;
  public slots:
    void open(const QUrl& url) { urls << url; }
};

QColor text_colour(const QLabel* label) {
    return label->palette().color(QPalette::WindowText);
}

TEST(AboutBox, ContentLinkAndClose) {
    Tform_principal window;
    window.create_windows();
    Tform_sobre* about = window.sobre();
    EXPECT_EQ(about->windowTitle(), "Sobre");
    EXPECT_EQ(about->size(), QSize(298, 247));
    EXPECT_EQ(about->findChild<QLabel*>("Label2")->text(),
              QString::fromUtf8("Quillora\nVersão 1.0\nData: 15/06/2005\n\n"
                                "Converta suas imagens de uma maneira rápida e simples"));
    auto* link = about->findChild<QLabel*>("urlsite");
    EXPECT_EQ(link->text(), kMakerPage);
    EXPECT_EQ(text_colour(link), QColor(Qt::blue));
    // Hovering turns the link red and leaving turns it back to blue; the events are sent straight
    // to the label.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(link, &enter);
    EXPECT_EQ(text_colour(link), QColor(Qt::red));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(link, &leave);
    EXPECT_EQ(text_colour(link), QColor(Qt::blue));

    OpenedUrls opened;
    // A left-button release on the link must open the maker's page exactly once.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(link, &release);
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls[0], QUrl(kMakerPage));

    bool shown = false;
    // The handler runs when a dialog is shown: it checks that the modal is the about box and
    // closes it with its OK button, so trigger returns.
    testing::WhenShown<QDialog> answer([&](QDialog* modal) {
        shown = modal == about;
        modal->findChild<QPushButton*>("btok")->click();
    });
    window.findChild<QAction*>("Sobre1")->trigger();
    EXPECT_TRUE(shown);
}

TEST(Help, F1OpensItAnywhereInTheMainWindow) {
    Tform_principal window;
    window.create_windows();
    testing::activate(window);
    OpenedUrls opened;
    // F1 must open help from a list, a text field, the tab strip and a button alike; each press
    // adds one URL.
    for (const char* place : {"lista_arquivos", "diretorio_buscar", "Tab", "b01"}) {
        window.findChild<QWidget*>(place)->setFocus(Qt::TabFocusReason);
        testing::press(Qt::Key_F1);
    }
    ASSERT_EQ(opened.urls.size(), 4);
    for (const QUrl& url : opened.urls)
        EXPECT_EQ(url, QUrl::fromLocalFile(help_file_path()));
}

TEST(Help, OpensTheFileBesideTheExecutableWhateverTheWorkingFolder) {
    // The working folder moves to the temp folder, so a help path resolved against it would differ
    // from the executable's folder. It is restored before any assertion can stop the test.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    Tform_principal window;
    OpenedUrls opened;
    window.findChild<QAction*>("Ajuda1")->trigger();
    std::filesystem::current_path(previous);
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls[0].toLocalFile(),
              QCoreApplication::applicationDirPath() + "/ajuda_quillora.chm");
    // The built program has its help file beside it.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(QUILLORA_EXE).parent_path() /
                                        "ajuda_quillora.chm"));
}

TEST(Exit, SairClosesTheMainWindow) {
    Tform_principal window;
    window.show();
    window.findChild<QAction*>("Sair1")->trigger();
    EXPECT_FALSE(window.isVisible());
}

}  // namespace
}  // namespace quillora

#include "about_help_gui.moc"
