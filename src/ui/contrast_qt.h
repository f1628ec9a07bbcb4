// Colours chosen by how they read against the window's own colours, so that
// the program stays readable in light and dark desktop themes.
#pragma once

#include <QColor>
#include <QPalette>

namespace quillora {

// The contrast ratio of two colours as the web's accessibility guidelines
// define it: (L1 + 0.05) / (L2 + 0.05) of their relative luminances, from
// 1 (the same) to 21 (black on white).
double contrast_ratio(const QColor& a, const QColor& b);

// The blue of values and links: pure blue where it reads at 4.5:1 or more on
// the palette's window colour, otherwise the palette's link colour, or its
// text colour when that link colour does not read either.
QColor readable_blue(const QPalette& palette);

// The colour of a focus mark: the palette's highlight where it stands out at
// 3:1 or more from both the window and the button colour, otherwise the
// window's text colour.
QColor focus_mark_colour(const QPalette& palette);

}  // namespace quillora
