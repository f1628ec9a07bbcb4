// The application's look as tests and the screenshot tool set it: a dark
// theme's palette, and the palette or font held for a scope.
#pragma once

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QPalette>

namespace quillora::testing {

// A dark theme's palette: light text on dark grey, a blue highlight, a light
// blue link.
inline QPalette dark_palette() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
    dark.setColor(QPalette::Base, QColor(0x2A, 0x2A, 0x2A));
    dark.setColor(QPalette::AlternateBase, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::Text, QColor(0xEE, 0xEE, 0xEE));
    dark.setColor(QPalette::Button, QColor(0x45, 0x45, 0x45));
    dark.setColor(QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEE));
    dark.setColor(QPalette::ToolTipBase, QColor(0x2A, 0x2A, 0x2A));
    dark.setColor(QPalette::ToolTipText, QColor(0xEE, 0xEE, 0xEE));
    dark.setColor(QPalette::Highlight, QColor(0x2A, 0x82, 0xDA));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::Link, QColor(0x8A, 0xB4, 0xF8));
    return dark;
}

// The application's palette or font for as long as it lives.
template <class Value, Value (*Get)(), void (*Set)(const Value&)>
class ScopedLook {
  public:
    explicit ScopedLook(const Value& value) : before_(Get()) { Set(value); }
    ~ScopedLook() { Set(before_); }
    ScopedLook(const ScopedLook&) = delete;
    ScopedLook& operator=(const ScopedLook&) = delete;

  private:
    Value before_;
};

inline QPalette application_palette() {
    return QApplication::palette();
}
inline void set_application_palette(const QPalette& palette) {
    QApplication::setPalette(palette);
}
inline QFont application_font() {
    return QApplication::font();
}
inline void set_application_font(const QFont& font) {
    QApplication::setFont(font);
}

using ScopedPalette = ScopedLook<QPalette, application_palette, set_application_palette>;
using ScopedFont = ScopedLook<QFont, application_font, set_application_font>;

}  // namespace quillora::testing
