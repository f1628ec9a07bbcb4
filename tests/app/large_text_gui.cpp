// The windows fit a larger font by growing in proportion, and the main window
// gives the room of a larger window to the list and the information panel.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <functional>
#include <memory>
#include <string>

#include "app/frm_erro.h"
#include "app/frm_principal.h"
#include "app/frm_sobre.h"
#include "engine/frm_carregar.h"
#include "engine/frm_progresso.h"
#include "filelist/frm_buscar.h"
#include "filelist/frm_definir.h"
#include "settings/frm_config.h"
#include "support/app_look.h"
#include "support/qt_print.h"
#include "support/stored_settings.h"
#include "tools/frm_executavel.h"

namespace quillora {
namespace {

using testing::ScopedFont;

// For the lifetime of `large`, a 12-point font makes the window grow past its designed 590 x 518,
// with a minimum equal to the grown size. Each caption's size hint must then fit its placed
// geometry.
TEST(LargeText, EveryCaptionOfTheMainWindowFitsAt12Points) {
    testing::StoredSettings stored;
    ScopedFont large(QFont(QStringLiteral("MS Sans Serif"), 12));
    Tform_principal window;
    EXPECT_GT(window.width(), 590);
    EXPECT_GT(window.height(), 518);
    EXPECT_EQ(window.minimumSize(), window.size());
    for (const char* name : {"c_arquivo", "c_tamanho", "c_criado", "c_resolucao", "c_salvar",
                             "c_buscar", "total_arquivos"}) {
        auto* label = window.findChild<QLabel*>(name);
        EXPECT_LE(label->sizeHint().width(), label->width()) << name;
        EXPECT_LE(label->sizeHint().height(), label->height()) << name;
    }
    // The values start after their captions.
    EXPECT_GT(window.findChild<QLabel*>("n_arquivo")->x(),
              window.findChild<QLabel*>("c_arquivo")->geometry().right());
    // The first line of b03's caption must fit with 3 pixels to spare on each side.
    auto* b03 = window.findChild<QToolButton*>("b03");
    const QFontMetrics metrics(b03->font());
    EXPECT_LE(metrics.horizontalAdvance(QString::fromUtf8("Extrair Ícone")), b03->width() - 6);
}

// Growing by 200 x 100 widens the list and the folders group by 200 and deepens them by 100. The
// group also moves down 100, n_arquivo only widens, d_02 and g04 move right 200, and b01 stays.
// Shrinking back restores the list exactly, so positions follow the size instead of adding up.
TEST(LargeText, AnEnlargedMainWindowGivesTheRoomToTheListAndThePanel) {
    testing::StoredSettings stored;
    Tform_principal window;
    window.show();
    auto place = [&](const char* name) { return window.findChild<QWidget*>(name)->geometry(); };
    const QRect list = place("lista_arquivos"), remove = place("d_02"), value = place("n_arquivo"),
                left = place("b01"), thumbnail = place("g04"), folders = place("g03");
    window.resize(590 + 200, 518 + 100);
    EXPECT_EQ(place("lista_arquivos"), list.adjusted(0, 0, 200, 100));
    EXPECT_EQ(place("d_02"), remove.translated(200, 0));
    EXPECT_EQ(place("n_arquivo"), value.adjusted(0, 0, 200, 0));
    EXPECT_EQ(place("g04"), thumbnail.translated(200, 0));
    EXPECT_EQ(place("g03"), folders.adjusted(0, 100, 200, 100));
    EXPECT_EQ(place("b01"), left);
    window.resize(590, 518);
    EXPECT_EQ(place("lista_arquivos"), list);
}

// One window under test: its name for messages, how to build it, and its size at the program's own
// font.
struct Window {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> make;
    QSize base;
};

// The lambda builds a default-constructed Form and hands it over as a QWidget, so windows of
// different types share one table.
template <class Form>
Window window_of(const char* name, QSize base) {
    return {name, [] { return std::unique_ptr<QWidget>(std::make_unique<Form>()); }, base};
}

const Window kWindows[] = {
    window_of<Tform_sobre>("frm_sobre", {298, 247}),
    window_of<Tform_executavel>("frm_executavel", {372, 178}),
    window_of<TFormErro>("frm_erro", {396, 194}),
    window_of<Tform_progresso>("frm_progresso", {457, 285}),
    window_of<Tform_carregar>("frm_carregar", {295, 109}),
    window_of<Tform_buscar>("frm_buscar", {408, 148}),
    window_of<Tform_definir>("frm_definir", {315, 193}),
    window_of<Tform_config>("frm_config", {409, 266}),
};

// What `widget` shows of its text is whole: a label holds what it asks for,
// a check box its text's width and line, a button its caption and picture.
void expect_text_whole(const QWidget& widget, const std::string& where) {
    // Labels without text have nothing to cut and are skipped. A word-wrapped label needs the
    // height it asks for at its own width; other labels need their whole size hint.
    const QSize place = widget.size();
    const QFontMetrics metrics(widget.font());
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        if (label->text().isEmpty())
            return;
        if (label->wordWrap()) {
            EXPECT_LE(label->heightForWidth(place.width()), place.height()) << where;
        } else {
            EXPECT_LE(label->sizeHint().width(), place.width()) << where;
            EXPECT_LE(label->sizeHint().height(), place.height()) << where;
        }
    } else if (qobject_cast<const QCheckBox*>(&widget) != nullptr ||
               qobject_cast<const QRadioButton*>(&widget) != nullptr) {
        // A check box or radio button must hold its size hint's width and at least one line of its
        // font.
        EXPECT_LE(widget.sizeHint().width(), place.width()) << where;
        EXPECT_LE(metrics.height(), place.height()) << where;
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
        if (button->text().isEmpty())
            return;
        const int picture = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        EXPECT_LE(metrics.horizontalAdvance(button->text().remove(u'&')) + picture + 8,
                  place.width())
            << where;
        EXPECT_LE(metrics.height() + 4, place.height()) << where;
    }
}

// Every shown control that `window` places by hand: its text whole, and
// inside its parent, so inside the window.
void expect_all_fit(const QWidget& window, const char* name) {
    // Skipped: hidden controls, those of another top-level window, unnamed ones, names starting
    // with "qt_", and any whose parent has a layout, since a layout places those itself.
    for (const QWidget* child : window.findChildren<QWidget*>()) {
        const QString object = child->objectName();
        if (!child->isVisible() || child->window() != &window || object.isEmpty() ||
            object.startsWith(QLatin1String("qt_")) || child->parentWidget()->layout() != nullptr)
            continue;
        // Failures read as window.object, such as frm_config.cor1.
        const std::string where = name + ('.' + object.toStdString());
        expect_text_whole(*child, where);
        const QRect place = child->geometry();
        // Each control sits inside its parent's rectangle, checked at every level, which keeps it
        // inside the window.
        EXPECT_TRUE(child->parentWidget()->rect().contains(place))
            << where << " at " << place.x() << ',' << place.y() << ' ' << place.width() << " x "
            << place.height();
    }
}

// At the program's own font and with no stored settings set up, each window keeps its base size.
TEST(LargeText, EveryOtherWindowKeepsItsSizeAtTheProgramsFont) {
    for (const Window& w : kWindows) {
        const std::unique_ptr<QWidget> window = w.make();
        EXPECT_EQ(window->size(), w.base) << w.name;
    }
}

TEST(LargeText, EveryOtherWindowFitsItsTextsAt12Points) {
    testing::StoredSettings stored;
    ScopedFont large(QFont(QStringLiteral("MS Sans Serif"), 12));
    for (const Window& w : kWindows) {
        const std::unique_ptr<QWidget> window = w.make();
        window->show();
        expect_all_fit(*window, w.name);
        // Each page of a set of pages in turn.
        for (QTabWidget* pages : window->findChildren<QTabWidget*>()) {
            // The tab bar's wanted width must fit the widget. Pages from index 1 on are then shown
            // in turn and checked; the page shown first was checked above.
            EXPECT_LE(pages->tabBar()->sizeHint().width(), pages->width()) << w.name;
            for (int k = 1; k < pages->count(); ++k) {
                pages->setCurrentIndex(k);
                expect_all_fit(*window, w.name);
            }
        }
        window->hide();
    }
}

}  // namespace
}  // namespace quillora
