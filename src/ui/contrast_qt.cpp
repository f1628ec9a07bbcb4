/*
 * Computes relative luminance and contrast ratios from a colour's sRGB channels, and picks palette
 * colours that meet a threshold against the window or button colour.
 */
#include "ui/contrast_qt.h"

#include <algorithm>
#include <cmath>

namespace quillora {
namespace {

double channel(double c) {
    // Undoes the sRGB transfer curve: linear up to 0.04045, otherwise a 2.4 power; 0.5 gives about
    // 0.214.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) +
           0.0722 * channel(rgb.blueF());
}

}  // namespace

double contrast_ratio(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    // The brighter luminance goes on top, so argument order does not matter; white and black give
    // 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readable_blue(const QPalette& palette) {
    const QColor window = palette.color(QPalette::Window);
    for (const QColor& blue : {QColor(Qt::blue), palette.color(QPalette::Link)}) {
        if (contrast_ratio(blue, window) >= 4.5)
            return blue;
    }
    return palette.color(QPalette::WindowText);
}

QColor focus_mark_colour(const QPalette& palette) {
    const QColor highlight = palette.color(QPalette::Highlight);
    if (contrast_ratio(highlight, palette.color(QPalette::Window)) >= 3 &&
        contrast_ratio(highlight, palette.color(QPalette::Button)) >= 3)
        return highlight;
    return palette.color(QPalette::WindowText);
}

}  // namespace quillora
