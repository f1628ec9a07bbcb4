/*
 * Routes Enter in a dialog to its visible default push button: auto-default is switched off on the
 * other buttons, and one filter object owned by the dialog is installed on every multi-line text
 * box that exists at call time, so Enter there clicks the default button instead of adding a line.
 */
#include "ui/default_button_qt.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

namespace quillora {
namespace {

bool is_enter(const QKeyEvent& key) {
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

// Turns Enter in a text box into a press of the dialog's default button.
class EnterToDefault : public QObject {
  public:
    explicit EnterToDefault(QDialog& dialog) : QObject(&dialog), dialog_(dialog) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !is_enter(static_cast<QKeyEvent&>(*event)))
            return QObject::eventFilter(watched, event);
        QPushButton* button = default_button();
        // With no visible default button, the key reaches the text box as usual.
        if (button == nullptr)
            return QObject::eventFilter(watched, event);
        if (button->isEnabled())
            button->click();
        // Consumed even when the button is disabled, so Enter adds no new line while a visible
        // default button exists.
        return true;
    }

  private:
    QPushButton* default_button() const {
        for (QPushButton* button : dialog_.findChildren<QPushButton*>()) {
            if (button->isDefault() && button->isVisible())
                return button;
        }
        return nullptr;
    }

    QDialog& dialog_;
};

}  // namespace

void enter_presses_default(QDialog& dialog) {
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (!button->isDefault())
            button->setAutoDefault(false);
    }
    auto* filter = new EnterToDefault(dialog);
    for (QTextEdit* box : dialog.findChildren<QTextEdit*>())
        box->installEventFilter(filter);
    for (QPlainTextEdit* box : dialog.findChildren<QPlainTextEdit*>())
        box->installEventFilter(filter);
}

}  // namespace quillora
