// The look of the main window's tab strip.
#pragma once

#include "ui/focus_mark_qt.h"

namespace quillora {

// Tabs with narrow side margins, so the four modes fit the strip's width
// with the style's own look; the tab under the pointer is lit: a tint of the
// highlight colour with a line of it along the tab's top edge; the focus mark
// stands out.
class TabStyle : public FocusMarkStyle {
  public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
};

}  // namespace quillora
