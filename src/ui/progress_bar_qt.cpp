/*
 * Paints the status bar's progress bar by hand and builds the status bar around it. in_status_bar
 * creates the bar and the title label, and links the label into the bar so set_status has
 * somewhere to write. A bar built by its constructor alone has no label, and set_status on it does
 * nothing.
 */
#include "ui/progress_bar_qt.h"

#include <qdrawutil.h>
#include <QAccessible>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QStatusBar>

#include "platform/maker.h"

namespace quillora {

ProgressoBar::ProgressoBar(QWidget* parent) : QProgressBar(parent) {
    setRange(0, 100);
    setValue(0);
    setTextVisible(false);
}

void ProgressoBar::set_caption(const QString& caption) {
    caption_ = caption;
    update();
    emit caption_changed(caption_);
}

void ProgressoBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect outer = rect();
    painter.fillRect(outer, palette().color(QPalette::Window));
    qDrawShadePanel(&painter, outer, palette(), true, 1);
    const QRect inner = outer.adjusted(2, 2, -2, -2);

    // Solid blocks up to the position, coloured by where they stand on the bar.
    const int span = maximum() - minimum();
    // The filled width scales the value within the range, with the product taken in 64 bits before
    // dividing. With a 204-pixel inner width and value 50 of 0–100, 102 pixels fill; an empty
    // range fills nothing.
    const int filled =
        span > 0
            ? static_cast<int>(static_cast<long long>(inner.width()) * (value() - minimum()) / span)
            : 0;
    QLinearGradient gradient(inner.topLeft(), inner.topRight());
    gradient.setColorAt(0, Qt::white);
    gradient.setColorAt(1, QColor(255, 128, 0));
    // Blocks are two thirds of the inner height, at least 4 pixels. A 13-pixel inner height gives
    // 8-pixel blocks with 2-pixel gaps, and the last block is cut at the filled width.
    const int block = qMax(4, inner.height() * 2 / 3), gap = 2;
    for (int x = 0; x < filled; x += block + gap) {
        painter.fillRect(
            QRect(inner.left() + x, inner.top(), qMin(block, filled - x), inner.height()),
            gradient);
    }
    if (!caption_.isEmpty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(inner, Qt::AlignCenter, caption_);
    }
}

void ProgressoBar::set_status(const QString& text) {
    if (status_ == nullptr)
        return;
    // A label's new text is a name change, which screen readers read out
    // for a status bar's label.
    status_->setText(text.isEmpty() ? QString::fromUtf8(kProgramTitle) : text);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    if (!text.isEmpty()) {
        QAccessibleAnnouncementEvent said(status_, text);
        QAccessible::updateAccessibility(&said);
    }
#endif
}

ProgressoBar* ProgressoBar::in_status_bar(QStatusBar* bar) {
    bar->setFixedHeight(21);
    auto* panel = new QWidget(bar);
    panel->setFixedSize(210, 19);
    auto* progress = new ProgressoBar(panel);
    progress->setObjectName("progressobar");
    progress->setGeometry(1, 1, 208, 17);
    bar->addWidget(panel);
    auto* title = new QLabel(QString::fromUtf8(kProgramTitle), bar);
    title->setObjectName("barra_estado_titulo");
    title->setFrameShape(QFrame::StyledPanel);
    title->setFrameShadow(QFrame::Sunken);
    bar->addWidget(title, 1);
    // Later set_status calls write into this label.
    progress->status_ = title;
    return progress;
}

}  // namespace quillora
