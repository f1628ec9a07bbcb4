// Answers a modal window or a popup once it is up, as a user would: whatever
// the program does before it shows the window (events it lets through,
// waits), the answer comes only when the window is the active modal one (or
// the open popup). No clock decides when: the look is made each time a
// window is shown, hidden or activated, queued so that it runs inside the
// event loop of the window just shown.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QWidget>
#include <functional>
#include <memory>
#include <utility>

namespace quillora::testing {

// Calls `answer` once with the window `find` gives, as soon as it gives one.
class WindowWatch : public QObject {
  public:
    WindowWatch(std::function<QWidget*()> find, std::function<void(QWidget*)> answer)
        : find_(std::move(find)), answer_(std::move(answer)) {
        qApp->installEventFilter(this);
        look_soon();  // the window may be up already
    }
    ~WindowWatch() override { qApp->removeEventFilter(this); }
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;

    bool answered() const { return answered_; }

  protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (!answered_ && object->isWidgetType() && static_cast<QWidget*>(object)->isWindow() &&
            (type == QEvent::Show || type == QEvent::Hide || type == QEvent::WindowActivate)) {
            look_soon();
        }
        return false;
    }

  private:
    void look_soon() {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (answered_)
                    return;
                if (QWidget* window = find_()) {
                    answered_ = true;
                    answer_(window);
                }
            },
            Qt::QueuedConnection);
    }

    std::function<QWidget*()> find_;
    std::function<void(QWidget*)> answer_;
    bool answered_ = false;
};

// The active modal window when it is a visible T.
template <class T>
QWidget* active_modal() {
    auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
    return window != nullptr && window->isVisible() ? window : nullptr;
}

// The open popup (a drop-down, a menu).
inline QWidget* open_popup() {
    QWidget* popup = QApplication::activePopupWidget();
    return popup != nullptr && popup->isVisible() ? popup : nullptr;
}

// Answers the first modal window of type T, for as long as the object lives:
// no answer is left waiting for a window that never came once the test's
// scope is left.
template <class T>
class WhenShown : public WindowWatch {
  public:
    explicit WhenShown(std::function<void(T*)> answer)
        : WindowWatch(active_modal<T>,
                      [answer](QWidget* window) { answer(static_cast<T*>(window)); }) {}
};

// Answers the first popup that opens, for as long as the object lives.
class WhenPopup : public WindowWatch {
  public:
    explicit WhenPopup(std::function<void(QWidget*)> answer)
        : WindowWatch(open_popup, std::move(answer)) {}
};

// Answers the first modal window of type T whenever it comes; the watch ends
// with its answer.
template <class T>
void when_shown(std::function<void(T*)> answer) {
    // The answer runs queued, once the watch below is made and known.
    auto watch = std::make_shared<WindowWatch*>(nullptr);
    *watch = new WindowWatch(active_modal<T>, [watch, answer](QWidget* window) {
        (*watch)->deleteLater();
        answer(static_cast<T*>(window));
    });
}

}  // namespace quillora::testing
