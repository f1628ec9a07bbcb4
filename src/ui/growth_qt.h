// Windows laid out by hand that still fit their texts and their size: at a
// larger font every control grows and moves in proportion, and a window
// made larger than its base size moves and widens its controls by set
// shares of the extra room.
#pragma once

#include <QRect>
#include <QSize>
#include <initializer_list>
#include <vector>

class QWidget;

namespace quillora {

// How much larger than its place the widest or highest of `texts` needs to
// be to show its text whole (1 when every text fits). A label that wraps its
// words counts by the height its text needs once it is that much wider.
double font_growth(std::initializer_list<const QWidget*> texts);

// Scales `window`'s size and the places of all the widgets it places by
// hand (those whose parent has no layout) by `factor`; 1 changes nothing.
void grow_window(QWidget& window, double factor);

// Widgets that follow a window's size beyond its base size.
class Anchors {
  public:
    // Shares of the extra width and height by which a widget moves and grows.
    struct Share {
        double move_x = 0, grow_x = 0, move_y = 0, grow_y = 0;
    };

    // `window`'s present size, and each added widget's present place, are
    // the base.
    explicit Anchors(const QWidget& window);
    void add(QWidget* widget, Share share);
    // Places every widget for the window's new `size` (never below the base).
    void follow(const QSize& size) const;

  private:
    struct Entry {
        QWidget* widget;
        QRect base;
        Share share;
    };
    QSize base_;
    std::vector<Entry> entries_;
};

}  // namespace quillora
