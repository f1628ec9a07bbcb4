/*
 * Replaces only the style's focus frame. Every other primitive goes to the proxied style, while
 * the focus rectangle becomes a solid outline in the colour focus_mark_colour picks from the
 * option's palette.
 */
#include "ui/focus_mark_qt.h"

#include <QPainter>
#include <QStyleOption>

#include "ui/contrast_qt.h"

namespace quillora {

void FocusMarkStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                   QPainter* painter, const QWidget* widget) const {
    if (element != PE_FrameFocusRect) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    painter->save();
    QPen pen(focus_mark_colour(option->palette), 2);
    pen.setJoinStyle(Qt::MiterJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // Antialiasing off keeps the two-pixel line on whole pixels, crisp at the rectangle's edges.
    painter->setRenderHint(QPainter::Antialiasing, false);
    // A two-pixel line drawn along the inside of the rectangle.
    painter->drawRect(QRectF(option->rect).adjusted(1, 1, -1, -1));
    painter->restore();
}

}  // namespace quillora
