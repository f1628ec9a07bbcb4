// The preview window fits the screen's available area: a larger picture
// scrolls inside it, and its title bar is always on the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include "filelist/preview_qt.h"
#include "imaging/bmp.h"
#include "support/fixtures.h"
#include "support/qt_print.h"
#include "support/temp_dir.h"

namespace quillora {
namespace {

TEST(PreviewFit, ClientSizeByPictureAndRoom) {
    const QSize room(1000, 700);
    const int bar = 16;
    const struct {
        QSize picture, client;
    } cases[] = {
        {{300, 200}, {300, 200}},     // fits: the picture's size, no bars
        {{1000, 700}, {1000, 700}},   // just fits
        {{2000, 300}, {1000, 316}},   // too wide: a bar below it
        {{300, 2000}, {316, 700}},    // too high: a bar beside it
        {{990, 2000}, {1000, 700}},   // the side bar makes it too wide too
        {{2000, 2000}, {1000, 700}},  // both
        {{1000, 690}, {1000, 690}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fitted_size(c.picture, room, bar), c.client)
            << c.picture.width() << "x" << c.picture.height();
}

TEST(PreviewFit, LargerThanTheScreenScrollsWithItsTitleBarOnTheScreen) {
    // The preview opens from the active main window, whose frame it takes
    // for its own.
    QWidget owner;
    owner.show();
    QApplication::setActiveWindow(&owner);
    QApplication::processEvents();
    testing::TempDir dir;
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    write_bmp(testing::pattern_bitmap(available.width() + 400, available.height() + 300),
              dir.file("grande.bmp"));
    std::unique_ptr<QDialog> preview = make_preview(dir.file("grande.bmp"));
    preview->show();
    QApplication::processEvents();
    const QRect frame = preview->frameGeometry();
    EXPECT_LE(frame.width(), available.width());
    EXPECT_LE(frame.height(), available.height());
    EXPECT_GE(frame.top(), available.top());
    EXPECT_GE(frame.left(), available.left());
    auto* area = preview->findChild<QScrollArea*>("rolagem");
    ASSERT_TRUE(area);
    EXPECT_GT(area->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
}

}  // namespace
}  // namespace quillora
