/*
 * Shows a label as a link: underlined, with a pointing hand, blue until the pointer enters, red
 * while it is inside and blue again on leaving. A left-button release inside the label opens the
 * shown text as an address.
 */
#include "app/link_label_qt.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>

#include "ui/contrast_qt.h"

namespace quillora {

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent) {
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    setCursor(Qt::PointingHandCursor);
    set_colour(readable_blue(palette()));
}

void LinkLabel::set_colour(const QColor& colour) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, colour);
    setPalette(palette);
}

void LinkLabel::enterEvent(QEnterEvent* event) {
    set_colour(Qt::red);
    QLabel::enterEvent(event);
}

void LinkLabel::leaveEvent(QEvent* event) {
    set_colour(readable_blue(palette()));
    QLabel::leaveEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    // A press that is dragged off the label before release opens nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        // Whether a browser opened it is the desktop's business, not reported.
        QDesktopServices::openUrl(QUrl(text()));
    }
    QLabel::mouseReleaseEvent(event);
}

}  // namespace quillora
