#include "ui/centre_qt.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace quillora {
namespace {

// The frame the window system has put around the window so far.
QMargins frame_of(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

// On the whole screen, or `within` its available area (the part panels and
// docks leave free) with the frame's top-left corner inside it.
void place(QWidget& window, const QMargins& frame, bool within) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect area = within ? screen->availableGeometry() : screen->geometry();
    const QSize outer = window.size().grownBy(frame);
    // A window's position is that of its frame's top-left corner.
    QPoint at(area.left() + (area.width() - outer.width()) / 2,
              area.top() + (area.height() - outer.height()) / 2);
    if (within)
        at = QPoint(std::max(at.x(), area.left()), std::max(at.y(), area.top()));
    window.move(at);
}

const QString kName = QStringLiteral("centre_on_screen");

// Centres the window once more when its frame becomes known, then goes away.
class FrameWatch : public QObject {
  public:
    FrameWatch(QWidget& window, const QMargins& placed_with, bool within)
        : QObject(&window), window_(window), placed_with_(placed_with), within_(within) {
        setObjectName(kName);
        window.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Show:
            case QEvent::Move:
            case QEvent::Resize: {
                const QMargins frame = frame_of(window_);
                if (frame != placed_with_) {
                    placed_with_ = frame;
                    place(window_, frame, within_);
                }
                if (!frame.isNull()) {
                    window_.removeEventFilter(this);
                    deleteLater();
                }
                break;
            }
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    QWidget& window_;
    QMargins placed_with_;
    bool within_;
};

void centre(QWidget& window, bool within) {
    const QMargins frame = frame_of(window);
    place(window, frame, within);
    if (frame.isNull() && window.findChild<QObject*>(kName, Qt::FindDirectChildrenOnly) == nullptr)
        new FrameWatch(window, frame, within);
}

}  // namespace

void centre_on_screen(QWidget& window) {
    centre(window, false);
}

void centre_within_screen(QWidget& window) {
    centre(window, true);
}

QSize largest_client_size() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // The frame is the window system's; until a window is on show, that of
    // the active window is the best guess.
    const QWidget* active = QApplication::activeWindow();
    const QMargins frame = active ? frame_of(*active) : QMargins();
    return screen->availableGeometry().size().shrunkBy(frame);
}

}  // namespace quillora
