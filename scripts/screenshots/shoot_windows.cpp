// Takes the README's pictures of the program's windows on a running X display
// (scripts/screenshots.sh starts one): the main window with a list, the
// picture-open dialog in Portuguese, the progress window of a conversion and
// every other window.
// Each picture is taken by ImageMagick's `import` from the X server itself.
//   quillora_screenshots [--points=N] [--dark] OUTPUT_DIR PICTURE...
// --points sets the program's font size (a user's larger font), --dark a
// dark palette (a dark desktop theme).
#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFont>
#include <QPalette>
#include <QProcess>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/application_qt.h"
#include "app/frm_erro.h"
#include "app/frm_principal.h"
#include "app/frm_sobre.h"
#include "app/translations_qt.h"
#include "engine/frm_carregar.h"
#include "engine/frm_progresso.h"
#include "engine/step_list_qt.h"
#include "filelist/frm_buscar.h"
#include "filelist/frm_definir.h"
#include "filelist/source_list_view_qt.h"
#include "platform/display_qt.h"
#include "settings/frm_config.h"
#include "support/app_look.h"
#include "tools/frm_executavel.h"
#include "ui/action_table_qt.h"
#include "ui/dialogs_qt.h"

namespace {

QString g_output;
int g_failures = 0;

// `import` of one window into OUTPUT_DIR/name.
void shoot(QWidget* window, const char* name) {
    QApplication::processEvents();
    const QString file = g_output + '/' + name;
    const int status =
        QProcess::execute(QStringLiteral("import"),
                          {QStringLiteral("-window"), QString::number(window->winId()), file});
    std::printf("%s: %s\n", qPrintable(file), status == 0 ? "written" : "FAILED");
    g_failures += status != 0;
}

// Runs `then` once `ready` holds, looking every 50 ms, then a little later
// (the window system paints the window after it is mapped).
void when(std::function<bool()> ready, std::function<void()> then) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, ready, then] {
        if (!ready())
            return;
        poll->stop();
        poll->deleteLater();
        QTimer::singleShot(400, then);
    });
    poll->start(50);
}

}  // namespace

int main(int argc, char** argv) {
    quillora::Application app(argc, argv);
    Q_INIT_RESOURCE(quillora);
    while (argc > 1 && std::string(argv[1]).starts_with("--")) {
        const std::string option = argv[1];
        if (option.starts_with("--points=")) {
            QFont font = QApplication::font();
            font.setPointSize(std::stoi(option.substr(9)));
            QApplication::setFont(font);
        } else if (option == "--dark") {
            QApplication::setPalette(quillora::testing::dark_palette());
        }
        --argc;
        ++argv;
    }
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: quillora_screenshots [--points=N] [--dark] OUTPUT_DIR PICTURE...\n");
        return 2;
    }
    quillora::load_qt_translation();
    // Qt's own dialogs, as on a desktop without a dialog theme of its own.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication::setApplicationName(QStringLiteral("Quillora"));
    g_output = QString::fromLocal8Bit(argv[1]);

    quillora::Tform_principal window;
    window.create_windows();
    std::vector<std::string> pictures(argv + 2, argv + argc);
    window.source_list().append(pictures);
    window.list_view().refresh_count();
    window.list_view().select_first_and_show();
    window.show();

    // After the progress window, each other window alone on the screen: the
    // options dialog on its colour page, the about box, the icon dialog, the
    // error window, the loading, selection and search windows.
    quillora::Tform_config options;
    options.findChild<QTabWidget*>(QStringLiteral("paginas"))->setCurrentIndex(2);
    quillora::Tform_executavel icons;
    quillora::TFormErro error;
    error.set_report(QStringLiteral("Arquivo inexistente"), QStringLiteral("0040A1B2"));
    quillora::Tform_carregar loading;
    quillora::Tform_definir selection;
    quillora::Tform_buscar search;
    const std::vector<std::pair<QWidget*, const char*>> others = {
        {&options, "opcoes.png"}, {window.sobre(), "sobre.png"}, {&icons, "executavel.png"},
        {&error, "erro.png"},     {&loading, "carregar.png"},    {&selection, "definir.png"},
        {&search, "buscar.png"},
    };
    std::function<void(std::size_t)> shoot_from = [&](std::size_t k) {
        if (k == others.size()) {
            QCoreApplication::exit(0);
            return;
        }
        QWidget* other = others[k].first;
        other->show();
        when([other] { return other->isVisible(); },
             [&, other, k] {
                 shoot(other, others[k].second);
                 other->hide();
                 shoot_from(k + 1);
             });
    };
    auto shoot_others = [&] { shoot_from(0); };

    auto* b02 = window.findChild<QAbstractButton*>(QStringLiteral("b02"));
    when([&] { return window.isVisible(); },
         [&] {
             shoot(&window, "principal.png");
             QTimer::singleShot(0, [&] {
                 when([] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); },
                      [] {
                          QWidget* dialog = QApplication::activeModalWidget();
                          shoot(dialog, "dialogo_abrir.png");
                          dialog->close();
                      });
                 quillora::dialogs().open_pictures(
                     &window, QStringLiteral("Imagem Bitmap (*.bmp)|*.bmp"),
                     QString::fromStdString(pictures.front()).section('/', 0, -2), QString(),
                     [](const QString&) { return QImage(); });
                 // The conversion: the progress window once two steps are ticked.
                 when(
                     [&] {
                         return window.progresso()->isVisible() &&
                                window.progresso()->steps()->ticked(1);
                     },
                     [&] {
                         shoot(window.progresso(), "progresso.png");
                         // The others once the run has ended and the main
                         // window (their owner) takes input again.
                         when(
                             [&] { return window.isEnabled() && !window.progresso()->isVisible(); },
                             shoot_others);
                     });
                 window.actions().update_all();
                 if (!b02->isEnabled()) {
                     std::fprintf(stderr, "quillora_screenshots: no output folder set\n");
                     ++g_failures;
                 }
                 b02->click();
             });
         });
    QApplication::exec();
    return g_failures == 0 ? 0 : 1;
}
