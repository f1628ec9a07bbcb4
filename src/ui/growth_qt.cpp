#include "ui/growth_qt.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QToolButton>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace quillora {
namespace {

// Grown with the window, a label that wraps its words is wider too and needs
// fewer lines: the least growth (in steps of 1/20) at which its words fit.
double wrapped_growth(const QLabel& label) {
    const QSize place = label.size();
    double f = 1;
    while (f < 4 && label.heightForWidth(static_cast<int>(place.width() * f)) > place.height() * f)
        f += 0.05;
    return f;
}

}  // namespace

double font_growth(std::initializer_list<const QWidget*> texts) {
    double factor = 1;
    for (const QWidget* text : texts) {
        const QSize place = text->size();
        if (place.isEmpty())
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(text); label && label->wordWrap()) {
            factor = std::max(factor, wrapped_growth(*label));
            continue;
        }
        QSize needed = text->sizeHint();
        const auto* button = qobject_cast<const QToolButton*>(text);
        const auto* push = qobject_cast<const QPushButton*>(text);
        if (button != nullptr && button->toolButtonStyle() == Qt::ToolButtonTextUnderIcon) {
            // The caption's lines under the picture, with the frame's margins.
            const QFontMetrics metrics(button->font());
            const QStringList lines = button->text().remove(QLatin1Char('&')).split(u'\n');
            int widest = 0;
            for (const QString& line : lines)
                widest = std::max(widest, metrics.horizontalAdvance(line));
            needed = QSize(widest + 6, button->iconSize().height() + 5 +
                                           static_cast<int>(lines.size()) * metrics.height() + 6);
        } else if (qobject_cast<const QCheckBox*>(text) != nullptr ||
                   qobject_cast<const QRadioButton*>(text) != nullptr) {
            // Its text's line in height: the style's hint may be higher
            // than the place the layout gives it at the usual font.
            needed.setHeight(QFontMetrics(text->font()).height());
        } else if (push != nullptr) {
            // The caption and picture inside the frame's margins (a push
            // button's own size hint keeps a minimum width of the style's).
            const QFontMetrics metrics(push->font());
            const int picture = push->icon().isNull() ? 0 : push->iconSize().width() + 4;
            needed = QSize(
                metrics.horizontalAdvance(push->text().remove(QLatin1Char('&'))) + picture + 8,
                metrics.height() + 4);
        }
        factor = std::max({factor, double(needed.width()) / place.width(),
                           double(needed.height()) / place.height()});
    }
    return factor;
}

void grow_window(QWidget& window, double factor) {
    if (factor <= 1)
        return;
    auto scaled = [factor](int v) { return static_cast<int>(std::lround(v * factor)); };
    for (QWidget* child : window.findChildren<QWidget*>()) {
        // Only the window's own widgets: a Qt widget's inner parts (named
        // "qt_…" or not named) are placed by that widget itself.
        QWidget* parent = child->parentWidget();
        const QString name = child->objectName();
        if (child->isWindow() || parent == nullptr || parent->layout() != nullptr ||
            name.isEmpty() || name.startsWith(QLatin1String("qt_")))
            continue;
        const QRect r = child->geometry();
        child->setGeometry(scaled(r.x()), scaled(r.y()), scaled(r.width()), scaled(r.height()));
    }
    window.resize(scaled(window.width()), scaled(window.height()));
}

Anchors::Anchors(const QWidget& window) : base_(window.size()) {}

void Anchors::add(QWidget* widget, Share share) {
    entries_.push_back({widget, widget->geometry(), share});
}

void Anchors::follow(const QSize& size) const {
    const int dx = std::max(0, size.width() - base_.width());
    const int dy = std::max(0, size.height() - base_.height());
    auto part = [](int extra, double share) {
        return static_cast<int>(std::lround(extra * share));
    };
    for (const Entry& e : entries_) {
        e.widget->setGeometry(
            e.base.x() + part(dx, e.share.move_x), e.base.y() + part(dy, e.share.move_y),
            e.base.width() + part(dx, e.share.grow_x), e.base.height() + part(dy, e.share.grow_y));
    }
}

}  // namespace quillora
