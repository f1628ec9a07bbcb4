/*
 * Measures and draws the rows of a path list, keeping the width of the widest row text so that
 * every item is laid out at that width plus margins. The constructor watches the model: inserted
 * rows are measured at once, while resets, display changes, layout changes and the removal of a
 * row as wide as the widest only mark the width stale, so the next item_width measures every row
 * again. follow_font rebuilds the metrics and the advance table whenever the list's font differs
 * from the one measured, and that also marks the width stale.
 */
#include "filelist/list_delegate_qt.h"

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QListView>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace quillora {

ListDelegate::ListDelegate(QListView* list) : QStyledItemDelegate(list), list_(list) {
    // Rows already in the model are unmeasured, so the first item_width measures them all.
    stale_ = list_->model()->rowCount() > 0;
    // With uniform sizes the view asks for one size hint for all items, which is why sizeHint
    // gives the widest width whatever the index.
    list_->setUniformItemSizes(true);
    list_->setTextElideMode(Qt::ElideNone);
    list_->setWordWrap(false);
    list_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list_->setItemDelegate(this);

    QAbstractItemModel* model = list_->model();
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { measure(first, last); });
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) {
                // Only losing the widest item (or one as wide) narrows the list.
                for (int row = first; row <= last && !stale_; ++row) {
                    // The rows are still in the model here, so row_width can read them; the loop
                    // stops at the first such row because the width will be measured again from
                    // scratch anyway.
                    if (row_width(row) >= widest_)
                        stale_ = true;
                }
            });
    // Asks the model, not the list: the model is reset while the list is
    // being destroyed.
    connect(model, &QAbstractItemModel::modelReset, this, [this, model] {
        widest_ = 0;
        // An empty model needs no measuring: widest_ stays 0 and stale_ false.
        stale_ = model->rowCount() > 0;
    });
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                // An empty role list means that any role, the text included, may have changed.
                if (roles.isEmpty() || roles.contains(Qt::DisplayRole))
                    stale_ = true;
            });
    connect(model, &QAbstractItemModel::layoutChanged, this, [this] { stale_ = true; });
}

// Used both for measuring and for painting, so the measured widths match the drawn text.
QFont ListDelegate::plain_font(QFont font) {
    font.setKerning(false);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

void ListDelegate::set_selection_colours(QColor background, QColor text) {
    background_ = background;
    text_ = text;
    repaint_list();
}

void ListDelegate::set_grid_lines(bool on) {
    grid_lines_ = on;
    repaint_list();
}

void ListDelegate::repaint_list() {
    list_->viewport()->update();
}

void ListDelegate::follow_font() const {
    // metrics_ is empty before the first call, so the first call always builds the table.
    if (metrics_ && list_->font() == measured_font_)
        return;
    measured_font_ = list_->font();
    const QFont font = plain_font(measured_font_);
    metrics_.emplace(font);
    const QFontMetricsF exact(font);
    // One advance per UTF-16 unit from U+0020 to U+02FF: 0x300 - 0x20 = 736 entries.
    advances_.resize(kEndTabled - kFirstTabled);
    for (char16_t c = kFirstTabled; c < kEndTabled; ++c)
        advances_[c - kFirstTabled] = exact.horizontalAdvance(QChar(c));
    // widest_ was measured with the old font's advances, so it cannot be reused.
    stale_ = true;
}

int ListDelegate::text_width(const QString& text) const {
    follow_font();
    qreal sum = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // One character outside the table sends the whole text through QFontMetrics; this includes
        // surrogate halves.
        if (u < kFirstTabled || u >= kEndTabled)
            return metrics_->horizontalAdvance(text);
        sum += advances_[u - kFirstTabled];
    }
    // The fractional advances are summed and rounded up once: three advances of 6.3 give 18.9,
    // reported as 19.
    return static_cast<int>(std::ceil(sum));
}

int ListDelegate::row_width(int row) const {
    const QModelIndex index = list_->model()->index(row, 0);
    return index.isValid() ? text_width(index.data(Qt::DisplayRole).toString()) : 0;
}

void ListDelegate::measure(int first, int last) {
    // follow_font comes first, since a font change sets stale_ and the check below must see it.
    follow_font();
    if (stale_)
        return;  // everything is measured again when next asked
    for (int row = first; row <= last; ++row)
        widest_ = std::max(widest_, row_width(row));
}

void ListDelegate::measure_all() const {
    widest_ = 0;
    stale_ = false;
    const int count = list_->model()->rowCount();
    for (int row = 0; row < count; ++row)
        widest_ = std::max(widest_, row_width(row));
}

int ListDelegate::item_width() const {
    follow_font();
    if (stale_)
        measure_all();
    // For example, a widest text of 100 gives 104: kTextMargin on each side.
    return widest_ + 2 * kTextMargin;
}

QSize ListDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return {item_width(), kRowHeight};
}

void ListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    // The row reaches at least to the right edge of the visible area, so a
    // selection or grid line is never cut short of it.
    QRect row = option.rect;
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget)) {
        // QRect's right edge is inclusive, hence the viewport width minus one.
        row.setRight(std::max(row.right(), view->viewport()->width() - 1));
    }
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    painter->save();
    if (selected)
        painter->fillRect(row, background_);
    const QPalette::ColorGroup group =
        option.state.testFlag(QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    painter->setPen(selected ? text_ : option.palette.color(group, QPalette::Text));
    painter->setFont(plain_font(option.font));
    // The text starts kTextMargin in from the left, matching the margin counted in item_width.
    const QRect text_rect = row.adjusted(kTextMargin, 0, 0, 0);
    painter->drawText(text_rect,
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
                      index.data(Qt::DisplayRole).toString());
    if (grid_lines_)
        painter->fillRect(QRect(row.left(), row.bottom(), row.width(), 1), kGridColour);
    if (option.state.testFlag(QStyle::State_HasFocus)) {
        // The keyboard's place: a dotted frame round the text in the row's
        // own text colour, clear of the row's edges (the grid line and the
        // selection's ends keep them).
        const int width = text_width(index.data(Qt::DisplayRole).toString()) + 2 * kTextMargin;
        painter->setPen(
            QPen(selected ? text_ : option.palette.color(group, QPalette::Text), 1, Qt::DotLine));
        // The frame starts one pixel in and two down, is six pixels shorter than the row, and is
        // no wider than the row minus four, however long the text.
        painter->drawRect(QRect(row.left() + 1, row.top() + 2, std::min(width, row.width() - 4),
                                row.height() - 6));
    }
    // Restoring undoes the pen and font set above, for whatever paints after this row.
    painter->restore();
}

}  // namespace quillora
