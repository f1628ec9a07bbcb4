// Centring a window on the screen by its outer size, frame included.
#pragma once

#include <QSize>

class QWidget;

namespace quillora {

// Places `window` so that its outer rectangle, frame included, is centred on
// the primary screen: left = (screen width - outer width) div 2 and top =
// (screen height - outer height) div 2, from the screen's top-left corner.
// The window manager often adds the frame only once the window is on show:
// until then the window is centred by the frame known so far, and once more
// when its frame first becomes known; after that it is never moved again.
void centre_on_screen(QWidget& window);

// As centre_on_screen, on the screen's available area (what panels and docks
// leave free), and never with the frame's top or left edge outside it: a
// window larger than that area keeps its title bar on the screen.
void centre_within_screen(QWidget& window);

// The largest client area a window can have inside the primary screen's
// available area, its frame taken as that of the active window.
QSize largest_client_size();

}  // namespace quillora
