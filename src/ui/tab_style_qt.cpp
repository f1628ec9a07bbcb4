/*
 * Adjusts the proxied style for tab bars. Tabs get a fixed horizontal padding, and after the base
 * style draws a tab's shape, an enabled tab under the pointer gets a hover overlay.
 */
#include "ui/tab_style_qt.h"

#include <QPainter>
#include <QStyleOption>

namespace quillora {

int TabStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                          const QWidget* widget) const {
    if (metric == PM_TabBarTabHSpace)
        return 10;
    return FocusMarkStyle::pixelMetric(metric, option, widget);
}

void TabStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                           const QWidget* widget) const {
    // The base shape is drawn first so the tint and the top line lie over it; alpha 40 keeps the
    // tint faint.
    FocusMarkStyle::drawControl(element, option, painter, widget);
    if (element != CE_TabBarTabShape || !option->state.testFlag(State_MouseOver) ||
        !option->state.testFlag(State_Enabled))
        return;
    const QRect tab = option->rect.adjusted(1, 2, -1, 0);
    QColor tint = option->palette.color(QPalette::Highlight);
    painter->save();
    painter->fillRect(tab.adjusted(0, 2, 0, 0), QColor(tint.red(), tint.green(), tint.blue(), 40));
    painter->fillRect(QRect(tab.left(), tab.top(), tab.width(), 2), tint);
    painter->restore();
}

}  // namespace quillora
