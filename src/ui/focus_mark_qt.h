// The program's look over the desktop's style: the same controls, with a
// focus mark that stands out from the window (a solid frame two pixels wide
// in the focus-mark colour) instead of a style's faint tint.
#pragma once

#include <QProxyStyle>

namespace quillora {

class FocusMarkStyle : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

}  // namespace quillora
