// The source list's drawing (row height, selection colours, grid lines, the
// horizontal extent) and the path bytes its model keeps.
#include "filelist/list_delegate_qt.h"
#include "filelist/source_list_model_qt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QListView>
#include <QPixmap>
#include <QScrollBar>
#include <string>
#include <vector>

namespace quillora {
namespace {

// Each test gets a fresh model, a frameless 240x120 list with no vertical scroll bar, and a
// delegate created with the list as its parent. The tests then read the delegate's drawing off the
// list's own pixels.
class ListDelegateTest : public ::testing::Test {
  protected:
    ListDelegateTest() {
        list.setModel(&model);
        delegate = new ListDelegate(&list);
        list.setObjectName("lista_arquivos");
        list.setFrameShape(QFrame::NoFrame);
        list.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // With no frame and no vertical bar, the viewport is the full 240 pixels wide, so x = 239
        // in the grid test is its last column. The 120-pixel height leaves rows past the three
        // test items in view.
        list.resize(240, 120);
        // The list must be shown for grab() to paint real pixels and for setFocus() to take effect
        // later.
        list.show();
    }

    // Lays the list out and draws it.
    QImage render() {
        // Pending events run first so model changes and setting changes reach the view.
        // doItemsLayout then recomputes row geometry and the scroll range, so visualRect and the
        // scroll bar's maximum are current when read.
        QApplication::processEvents();
        list.doItemsLayout();
        // RGB32 gives opaque pixels, so pixelColor compares equal to plain QColors such as
        // Qt::red.
        return list.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // The colour an unselected row is expected to keep.
    QColor base() const { return list.palette().color(QPalette::Base); }
    // The width the font's full text layout gives, as the rows draw it.
    int laid_out_width(const QString& text) const {
        // Measures with the same plain_font the delegate derives from the list font. That is why
        // the width tests can demand a match within one pixel.
        return QFontMetrics(ListDelegate::plain_font(list.font())).horizontalAdvance(text);
    }

    // The model is declared before the list, so the list is destroyed first, while the model it
    // shows still exists. The list deletes the delegate as its QObject child, so the raw pointer
    // is never freed here.
    SourceListModel model;
    QListView list;
    ListDelegate* delegate;
};

// How many pixels of a rectangle have (nearly) this colour.
int count_colour(const QImage& image, const QRect& area, const QColor& colour) {
    // Each channel may differ by up to 39, which lets anti-aliased glyph edges count. For example,
    // (230, 240, 30) counts as yellow. The bounds are inclusive: QRect(0, 18, w, 18) covers y = 18
    // to 35.
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < 40 &&
                std::abs(c.green() - colour.green()) < 40 &&
                std::abs(c.blue() - colour.blue()) < 40) {
                ++n;
            }
        }
    }
    return n;
}

// Row r must start at 18 * r. For example, row 2 spans y = 36 to 53, with no spacing between rows.
TEST_F(ListDelegateTest, RowsAreEighteenPixelsHigh) {
    model.append({"/fotos/a.bmp", "/fotos/b.bmp", "/fotos/c.bmp"});
    render();
    EXPECT_EQ(list.sizeHintForRow(0), 18);
    for (int row = 0; row < 3; ++row) {
        const QRect rect = list.visualRect(model.index(row));
        EXPECT_EQ(rect.top(), 18 * row);
        EXPECT_EQ(rect.height(), 18);
    }
}

// Row 1 spans y = 18 to 35. Its pixels at y = 18 and y = 35 test that the fill covers both edge
// lines, and x = 0 and x = w - 2 test the full width. The defaults are red on yellow, with the
// list not focused.
TEST_F(ListDelegateTest, TheSelectedItemHasItsOwnColoursWithOrWithoutFocus) {
    model.append({"/fotos/a.bmp", "/fotos/b.bmp", "/fotos/c.bmp"});
    list.setCurrentIndex(model.index(1));
    ASSERT_FALSE(list.hasFocus());
    EXPECT_EQ(delegate->selection_background(), QColor(Qt::red));
    EXPECT_EQ(delegate->selection_text(), QColor(Qt::yellow));

    QImage image = render();
    const QRect row0(0, 0, image.width(), 18), row1(0, 18, image.width(), 18);
    // The selected row is red across the whole width, the text yellow.
    EXPECT_EQ(image.pixelColor(image.width() - 2, 27), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(0, 18), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(0, 35), QColor(Qt::red));
    EXPECT_GT(count_colour(image, row1, QColor(Qt::yellow)), 10);
    // The other rows keep the list's own colours.
    EXPECT_EQ(image.pixelColor(image.width() - 2, 9), base());
    EXPECT_EQ(count_colour(image, row0, QColor(Qt::red)), 0);
    EXPECT_EQ(count_colour(image, row0, QColor(Qt::yellow)), 0);

    // New colours replace both old ones at once: no red may remain in the selected row.
    delegate->set_selection_colours(QColor(0, 128, 0), QColor(Qt::white));
    image = render();
    EXPECT_EQ(image.pixelColor(image.width() - 2, 27), QColor(0, 128, 0));
    EXPECT_GT(count_colour(image, row1, QColor(Qt::white)), 10);
    EXPECT_EQ(count_colour(image, row1, QColor(Qt::red)), 0);

    // With the focus as without.
    list.setFocus();
    // Focus must not switch the row to another highlight colour.
    image = render();
    EXPECT_EQ(image.pixelColor(image.width() - 2, 27), QColor(0, 128, 0));
}

// The line is the last pixel row of each item, at y = 18 * row + 17 (17, 35, 53). The checks at
// +16 and +18 prove it is a single pixel high.
TEST_F(ListDelegateTest, GridLinesRunAlongTheBottomOfEveryItem) {
    model.append({"/fotos/a.bmp", "/fotos/b.bmp", "/fotos/c.bmp"});
    list.setCurrentIndex(model.index(1));
    const QColor silver(192, 192, 192);
    const int right = 239;

    EXPECT_FALSE(delegate->grid_lines());
    QImage image = render();
    for (int row = 0; row < 3; ++row)
        EXPECT_NE(image.pixelColor(right, 18 * row + 17), silver) << row;

    delegate->set_grid_lines(true);
    image = render();
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        // The whole bottom line, over the selection too; one pixel high.
        for (int x : {0, 120, right})
            EXPECT_EQ(image.pixelColor(x, 18 * row + 17), silver) << x;
        EXPECT_NE(image.pixelColor(right, 18 * row + 16), silver);
        EXPECT_NE(image.pixelColor(right, 18 * row + 18), silver);
    }
    // The middle of the selected row stays red, so the line does not cover the selection's fill.
    EXPECT_EQ(image.pixelColor(right, 27), QColor(Qt::red));
    // Rows past the last item have no line.
    EXPECT_NE(image.pixelColor(right, 18 * 3 + 17), silver);

    delegate->set_grid_lines(false);
    image = render();
    EXPECT_NE(image.pixelColor(right, 17), silver);
}

// The extent is item_width minus the viewport width, one scroll step per pixel. Two short paths
// fit in 240 pixels, so the maximum is 0.
TEST_F(ListDelegateTest, TheHorizontalExtentFollowsTheLongestItem) {
    QScrollBar* bar = list.horizontalScrollBar();
    model.append({"/a.bmp", "/b.bmp"});
    render();
    EXPECT_EQ(bar->maximum(), 0);

    const std::string long_path = "/home/usuario/Imagens/" + std::string(120, 'W') + "/fim.bmp";
    model.append({"/c.bmp", long_path, "/d.bmp"});
    render();
    const int text = laid_out_width(QString::fromStdString(long_path));
    // item_width is the longest text plus a margin on each side. The +1 allows for rounding of
    // fractional advances.
    EXPECT_GE(delegate->item_width(), text + 2 * ListDelegate::kTextMargin);
    EXPECT_LE(delegate->item_width(), text + 2 * ListDelegate::kTextMargin + 1);
    EXPECT_EQ(bar->maximum(), delegate->item_width() - list.viewport()->width());

    // Scrolled to the end, the end of the text is in view: no ellipsis, no
    // cut; the selection reaches the right edge of the extent.
    list.setCurrentIndex(model.index(3));
    bar->setValue(bar->maximum());
    const QImage image = render();
    const int w = image.width();
    EXPECT_GT(count_colour(image, QRect(w - 14, 54, 12, 18), QColor(Qt::yellow)), 3);
    EXPECT_EQ(image.pixelColor(w - 1, 63), QColor(Qt::red));

    // The extent shrinks when the longest item goes, grows with a longer text.
    model.remove(3);
    render();
    EXPECT_EQ(bar->maximum(), 0);
    model.append({std::string(200, 'M')});
    render();
    EXPECT_GE(delegate->item_width(),
              laid_out_width(QString(200, u'M')) + 2 * ListDelegate::kTextMargin);
    EXPECT_GT(bar->maximum(), 0);
    model.clear();
    render();
    EXPECT_EQ(bar->maximum(), 0);
}

// text_width must lie within [full layout, full layout + 1] for every case. This includes the
// empty string, kerning, combining marks, characters outside the table and 300 repeated glyphs.
TEST_F(ListDelegateTest, TextWidthsAreNeverBelowTheFullLayout) {
    const QString texts[] = {
        "",
        "/fotos/a.bmp",
        "/home/usuario/Imagens/Férias AV To/2004/fiota_1234567.jpg",  // Latin-1, kerning pairs
        "/fotos/\u0161\u0142\u0105.jpg",                              // Latin Extended-A
        "/fotos/caf\u00e9 \ufffd.jpg",                                // replacement character
        "/fotos/\u65e5\u672c.jpg",                                    // outside the table
        "/fotos/a\u0301b.jpg",                                        // combining accent
        QString(300, u'W'),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const int full = laid_out_width(text);
        EXPECT_GE(delegate->text_width(text), full);
        EXPECT_LE(delegate->text_width(text), full + 1);
    }
    // Another font, other widths.
    const int before = delegate->text_width("WWWW");
    QFont bigger = list.font();
    bigger.setPointSizeF(bigger.pointSizeF() * 2);
    list.setFont(bigger);
    EXPECT_GT(delegate->text_width("WWWW"), before + 10);
}

// Among 100000 paths, the 60-W path at index 54321 is the widest. The order must be kept, and
// item_width must equal its text_width plus both margins exactly.
TEST_F(ListDelegateTest, AManyItemListIsAppendedInOrderWithItsWidestItem) {
    std::vector<std::string> paths;
    for (int i = 0; i < 100000; ++i)
        paths.push_back("/fotos/" + std::to_string(i) + ".jpg");
    paths[54321] = "/fotos/" + std::string(60, 'W') + ".jpg";
    model.append(paths);
    render();
    ASSERT_EQ(model.rowCount(), 100000);
    EXPECT_EQ(model.lists().shown(), paths);
    EXPECT_EQ(delegate->item_width(), delegate->text_width(QString::fromStdString(paths[54321])) +
                                          2 * ListDelegate::kTextMargin);
}

// The model keeps each path as raw bytes: Latin-1, invalid bytes, duplicates, the empty path, and
// an embedded NUL (14 bytes including the \0). Appending an empty vector adds no rows.
TEST_F(ListDelegateTest, PathBytesComeBackExactlyAsTheyWent) {
    const std::vector<std::string> first = {
        "/fotos/caf\xE9.jpg",             // Latin-1, not UTF-8
        "/fotos/\xFF\xFE\x80.bmp",        // no encoding at all
        "/fotos/ma\xC3\xA7\xC3\xA3.ico",  // UTF-8
        "/fotos/caf\xE9.jpg",             // duplicates stay
        "",
        std::string("/fotos/a\0b.bmp", 14),
    };
    const std::vector<std::string> second = {"/fotos/z.bmp", "C:\\fotos\\y.BMP"};
    model.append(first);
    model.append(second);
    model.append(std::vector<std::string>{});

    std::vector<std::string> all = first;
    all.insert(all.end(), second.begin(), second.end());
    EXPECT_EQ(model.lists().shown(), all);
    ASSERT_EQ(model.rowCount(), static_cast<int>(all.size()));
    for (int row = 0; row < model.rowCount(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(model.path_at(row), all[static_cast<std::size_t>(row)]);
        // The display role shows display_path of the bytes. The UTF-8 path in row 2 decodes to its
        // proper characters.
        EXPECT_EQ(model.index(row).data().toString(),
                  display_path(all[static_cast<std::size_t>(row)]));
    }
    EXPECT_EQ(model.index(2).data().toString(), QString::fromUtf8("/fotos/ma\xC3\xA7\xC3\xA3.ico"));
    // Rows outside 0 to rowCount() - 1 give an empty path.
    EXPECT_EQ(model.path_at(-1), "");
    EXPECT_EQ(model.path_at(model.rowCount()), "");
    // The bytes themselves, for the views that want them.
    for (int row = 0; row < model.rowCount(); ++row) {
        // Qt::UserRole returns the stored bytes unchanged, NULs included.
        const QByteArray bytes = model.index(row).data(Qt::UserRole).toByteArray();
        EXPECT_EQ(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                  all[static_cast<std::size_t>(row)]);
    }
}

}  // namespace
}  // namespace quillora
