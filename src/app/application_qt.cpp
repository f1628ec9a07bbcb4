#include "app/application_qt.h"

#include <exception>
#include <stdexcept>

#include "app/frm_erro.h"
#include "ui/focus_mark_qt.h"

namespace quillora {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    // The desktop's style, with focus marks that stand out.
    setStyle(new FocusMarkStyle);
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& failure) {
        aplicacaoException(receiver, failure);
    } catch (...) {
        aplicacaoException(receiver, std::runtime_error("Unknown failure"));
    }
    return false;
}

}  // namespace quillora
