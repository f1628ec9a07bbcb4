// The main window fits a larger font by growing in proportion, and gives the
// room of a larger window to the list and the information panel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QToolButton>

#include "app/frm_principal.h"
#include "support/app_look.h"
#include "support/qt_print.h"
#include "support/stored_settings.h"

namespace quillora {
namespace {

using testing::ScopedFont;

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
    auto* b03 = window.findChild<QToolButton*>("b03");
    const QFontMetrics metrics(b03->font());
    EXPECT_LE(metrics.horizontalAdvance(QString::fromUtf8("Extrair Ícone")), b03->width() - 6);
}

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

}  // namespace
}  // namespace quillora
