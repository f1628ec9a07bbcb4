// The Quillora desktop program. It takes no command-line arguments.
#include <memory>

#include "app/application_qt.h"
#include "app/frm_erro.h"
#include "app/frm_principal.h"
#include "app/translations_qt.h"
#include "platform/maker.h"

int main(int argc, char** argv) {
    quillora::Application app(argc, argv);
    // The pictures live in the GUI library's resources.
    Q_INIT_RESOURCE(quillora);
    quillora::load_qt_translation();
    QApplication::setApplicationName(QStringLiteral("Quillora"));
    QApplication::setDesktopFileName(QStringLiteral("quillora"));

    std::unique_ptr<quillora::Tform_principal> window;
    // A failure while building the windows is reported through the failure handler before any
    // event loop runs.
    try {
        window = std::make_unique<quillora::Tform_principal>();
        window->create_windows();
    } catch (const std::exception& failure) {
        quillora::aplicacaoException(nullptr, failure);
    }
    // window may be null at this point; the program then ends with status 1 before showing
    // anything.
    if (quillora::failure_reported())
        return 1;
    window->show();
    const int status = QApplication::exec();
    // A failure reported during the loop gives status 1, whatever exec returned.
    return quillora::failure_reported() ? 1 : status;
}
