// Colours chosen by contrast: values, links, step glyphs and focus marks read
// on light and dark windows alike.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QToolButton>

#include "app/frm_principal.h"
#include "app/frm_sobre.h"
#include "engine/frm_progresso.h"
#include "engine/step_list_qt.h"
#include "support/app_look.h"
#include "support/keys.h"
#include "support/qt_print.h"
#include "support/stored_settings.h"
#include "ui/contrast_qt.h"

namespace quillora {
namespace {

using testing::dark_palette;
using testing::ScopedPalette;

TEST(Contrast, RatiosAsTheGuidelinesDefineThem) {
    EXPECT_NEAR(contrast_ratio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(contrast_ratio(Qt::white, Qt::black), 21.0, 1e-9);
    EXPECT_NEAR(contrast_ratio(Qt::blue, Qt::white), 8.59, 0.01);
    EXPECT_NEAR(contrast_ratio(Qt::blue, QColor(0x35, 0x35, 0x35)), 1.43, 0.01);
    EXPECT_NEAR(contrast_ratio(QColor(0x77, 0x77, 0x77), QColor(0x77, 0x77, 0x77)), 1.0, 1e-9);
}

TEST(Contrast, BlueAndFocusColoursByTheWindowBehind) {
    QPalette light;
    light.setColor(QPalette::Window, QColor(0xEF, 0xEF, 0xEF));
    light.setColor(QPalette::Button, QColor(0xEF, 0xEF, 0xEF));
    light.setColor(QPalette::WindowText, Qt::black);
    light.setColor(QPalette::Highlight, QColor(0x30, 0x8C, 0xC6));
    light.setColor(QPalette::Link, Qt::blue);
    EXPECT_EQ(readable_blue(light), QColor(Qt::blue));
    EXPECT_EQ(focus_mark_colour(light), QColor(0x30, 0x8C, 0xC6));

    const QPalette dark = dark_palette();
    EXPECT_EQ(readable_blue(dark), QColor(0x8A, 0xB4, 0xF8));
    EXPECT_EQ(focus_mark_colour(dark), QColor(0xEE, 0xEE, 0xEE));
    // A link colour that does not read either gives way to the text colour.
    QPalette dim = dark;
    dim.setColor(QPalette::Link, QColor(0x00, 0x00, 0x80));
    EXPECT_EQ(readable_blue(dim), QColor(0xEE, 0xEE, 0xEE));
}

TEST(Contrast, ValuesLinkAndStepGlyphsReadOnADarkWindow) {
    ScopedPalette theme(dark_palette());
    testing::StoredSettings stored;
    Tform_principal window;
    window.create_windows();
    const QColor background = window.palette().color(QPalette::Window);
    auto* value = window.findChild<QLabel*>("n_arquivo");
    EXPECT_GE(contrast_ratio(value->palette().color(QPalette::WindowText), background), 4.5);
    auto* link = window.sobre()->findChild<QLabel*>("urlsite");
    EXPECT_GE(contrast_ratio(link->palette().color(QPalette::WindowText), background), 4.5);

    Tform_progresso progress;
    StepList* steps = progress.steps();
    const QImage shown = steps->grab().toImage();
    // The open step's triangle is drawn in the text colour.
    const QColor text = steps->palette().color(QPalette::WindowText);
    int in_text_colour = 0;
    for (int y = steps->line_top(0); y < steps->line_top(1); ++y) {
        for (int x = 0; x < 20; ++x)
            in_text_colour += shown.pixelColor(x, y) == text;
    }
    EXPECT_GT(in_text_colour, 10);

    // The ticked step's disc stands out from the window as a picture needs
    // to (3:1) over most of its area.
    steps->tick(0);
    const QImage ticked = steps->grab().toImage();
    const QColor window_colour = steps->palette().color(QPalette::Window);
    const int top = steps->line_top(0) + (steps->fontMetrics().height() - 16) / 2;
    int standing_out = 0;
    for (int y = top; y < top + 16; ++y) {
        for (int x = 2; x < 18; ++x)
            standing_out += contrast_ratio(ticked.pixelColor(x, y), window_colour) >= 3;
    }
    EXPECT_GT(standing_out, 100);
}

TEST(Contrast, FocusMarkStandsOutFromTheWindow) {
    testing::StoredSettings stored;
    for (const QPalette& palette : {QApplication::palette(), dark_palette()}) {
        ScopedPalette theme(palette);
        Tform_principal window;
        window.create_windows();
        testing::activate(window);
        auto* button = window.findChild<QToolButton*>("b01");
        const QColor background = window.palette().color(QPalette::Window);
        // Pixels standing out at 3:1 in the band 6 pixels wide round the
        // button's edge, where the caption and picture never are.
        auto standing_out = [&] {
            const QImage shown = button->grab().toImage();
            int count = 0;
            for (int y = 0; y < shown.height(); ++y) {
                for (int x = 0; x < shown.width(); ++x) {
                    const bool band =
                        x < 6 || y < 6 || x >= shown.width() - 6 || y >= shown.height() - 6;
                    count += band && contrast_ratio(shown.pixelColor(x, y), background) >= 3.0;
                }
            }
            return count;
        };
        window.findChild<QWidget*>("d_03")->setFocus(Qt::TabFocusReason);
        EXPECT_LT(standing_out(), 10);
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(button->hasFocus());
        // Two pixels wide along at least the four sides' length.
        EXPECT_GT(standing_out(), 2 * (button->width() + button->height()));
    }
}

}  // namespace
}  // namespace quillora
