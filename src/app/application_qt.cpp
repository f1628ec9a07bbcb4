#include "app/application_qt.h"

#include <QFont>
#include <exception>
#include <stdexcept>

#include "app/frm_erro.h"
#include "ui/focus_mark_qt.h"

namespace quillora {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    // The desktop's style, with focus marks that stand out.
    setStyle(new FocusMarkStyle);
    // The program's font, "MS Sans Serif" 8 point, in a face of its width
    // where that one is not installed.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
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
