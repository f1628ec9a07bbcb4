/*
 * Runs the search's wait window. begin() places and shows it, scanning() names the folder being
 * read, and end() hides it. responsive() lets events through at most once per interval and reports
 * whether Cancel was pressed. Cancel, Esc and close requests only set a flag, and only while
 * searching_ is set.
 */
#include "filelist/frm_buscar.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

#include "filelist/search_animation_qt.h"
#include "ui/growth_qt.h"
#include "ui_frm_buscar.h"

namespace quillora {

Tform_buscar::Tform_buscar(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::Tform_buscar>()) {
    ui_->setupUi(this);
    // A caption bar without a system menu, so without close, minimise or
    // maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    grow_window(*this, font_growth({ui_->buscando, ui_->pesquisa, ui_->bt_cancel}));
    setFixedSize(size());
    setModal(false);
    connect(ui_->bt_cancel, &QPushButton::clicked, this, &Tform_buscar::bt_cancelClick);
}

Tform_buscar::~Tform_buscar() = default;

SearchAnimation* Tform_buscar::animation() const {
    return ui_->animacao;
}

void Tform_buscar::begin(const QString& masks_field, const QWidget* over) {
    searching_ = true;
    cancel_requested_ = false;
    if (over == nullptr)
        over = parentWidget();
    if (over != nullptr) {
        // Centres the window on the given widget, or else on its parent, or else on the primary
        // screen.
        move(over->frameGeometry().center() - rect().center());
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->geometry().center() - rect().center());
    }
    ui_->buscando->setText(QStringLiteral("Buscando arquivos do tipo %1").arg(masks_field));
    ui_->pesquisa->clear();
    ui_->animacao->start();
    show();
    // Painted now, because the search that follows may not return to the event loop for a while.
    repaint();
    since_events_.start();
}

void Tform_buscar::scanning(const std::string& dir) {
    ui_->pesquisa->setText(
        QStringLiteral("Pesquisando %1...")
            .arg(QString::fromLocal8Bit(dir.data(), static_cast<qsizetype>(dir.size()))));
}

bool Tform_buscar::responsive() {
    // An invalid timer, before the first begin, processes events at once; after that, events are
    // processed only every kEventInterval, so polling once per file stays cheap.
    if (!since_events_.isValid() || since_events_.elapsed() >= kEventInterval) {
        QCoreApplication::processEvents();
        since_events_.start();
    }
    return !cancel_requested_;
}

void Tform_buscar::end() {
    searching_ = false;
    ui_->animacao->stop();
    hide();
}

void Tform_buscar::bt_cancelClick() {
    if (searching_)
        cancel_requested_ = true;
}

void Tform_buscar::reject() {
    // Esc and close requests mean Cancel; the window closes when the search
    // has ended.
    bt_cancelClick();
}

}  // namespace quillora
