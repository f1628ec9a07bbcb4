#include "settings/frm_config.h"

#include <QIcon>
#include <QLineEdit>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>
#include <initializer_list>

#include "platform/error.h"
#include "platform/maker.h"
#include "settings/colour_text.h"
#include "settings/settings_store.h"
#include "ui/default_button_qt.h"
#include "ui/dialogs_qt.h"
#include "ui/focus_mark_qt.h"
#include "ui/folder_field_qt.h"
#include "ui/growth_qt.h"
#include "ui_frm_config.h"

namespace quillora {
namespace {

// Page tabs 24 pixels high (higher where a large font needs it), with a
// focus mark that stands out.
class PageTabStyle : public FocusMarkStyle {
  public:
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        QSize result = FocusMarkStyle::sizeFromContents(type, option, size, widget);
        if (type == CT_TabBarTab)
            result.setHeight(std::max(24, option->fontMetrics.height() + 8));
        return result;
    }
};

QString local_text(const std::string& text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

std::string local_bytes(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

// The layout is drawn for the program's usual font. At a larger one the
// whole dialog grows in proportion, so that no caption, page tab or check
// box text is cut; the tabs count by their width only.
void fit_to_font(Ui::Tform_config& ui, QDialog& dialog) {
    const double tabs = double(ui.paginas->tabBar()->sizeHint().width()) / ui.paginas->width();
    grow_window(dialog,
                std::max(tabs, font_growth({ui.c_salvar, ui.c_buscar, ui.manter_subpastas,
                                            ui.minimizar, ui.c_cor1, ui.c_cor2, ui.linhash})));
}

}  // namespace

Tform_config::Tform_config(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::Tform_config>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    fit_to_font(*ui_, *this);
    setFixedSize(size());

    QTabBar* tabs = ui_->paginas->tabBar();
    auto* tab_style = new PageTabStyle;
    tab_style->setParent(tabs);
    tabs->setStyle(tab_style);
    tabs->setAttribute(Qt::WA_Hover);
    // The pages are chosen by their mnemonics: neither the tabs nor the set
    // of pages takes the focus (nor tells assistive technology it does).
    tabs->setFocusPolicy(Qt::NoFocus);
    ui_->paginas->setFocusPolicy(Qt::NoFocus);
    ui_->paginas->setCurrentIndex(0);

    add_folder_browse(ui_->dir_salvar, "procurar_salvar",
                      QString::fromUtf8("Procurar Pasta de Salvar Imagens"));
    add_folder_browse(ui_->dir_buscar, "procurar_buscar",
                      QString::fromUtf8("Procurar Pasta de Buscar Imagens"));
    ui_->cor1->set_colour(settings::kRed);
    ui_->cor2->set_colour(settings::kYellow);

    connect(ui_->bt_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->bt_cancelar, &QPushButton::clicked, this, &QDialog::reject);
    // Enter on a colour button presses OK; Space still opens its palette.
    enter_presses_default(*this);
}

Tform_config::~Tform_config() = default;

bool Tform_config::edit(QWidget* owner, settings::SettingsStore& REG, bool& grid_lines) {
    REG.open_settings_key();
    Tform_config dialog(owner);
    const QPalette palette = owner->palette();
    dialog.set_automatic_colours(palette.color(QPalette::Highlight),
                                 palette.color(QPalette::HighlightedText));
    dialog.move(owner->frameGeometry().center() - dialog.rect().center());
    dialog.read_settings(REG);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    try {
        dialog.write_settings(REG);
    } catch (const Error& failure) {
        // The owner keeps what it shows, and the program (with the user's
        // lists) goes on.
        dialogs().warn(owner, QString::fromUtf8(kProgramTitle),
                       QString::fromUtf8("As opções não puderam ser gravadas.\n") +
                           QString::fromLocal8Bit(failure.what()));
        return false;
    }
    grid_lines = dialog.grid_lines();
    return true;
}

void Tform_config::read_settings(const settings::SettingsStore& REG) {
    using namespace settings;
    ui_->dir_buscar->setText(local_text(REG.read(kDirBuscar)));
    ui_->dir_salvar->setText(local_text(REG.read(kDirSalvar)));
    ui_->minimizar->setChecked(REG.read_flag(kMinimizar));
    // An unreadable colour is said in a box and the picker keeps its own,
    // which the user may then save over it.
    const auto unreadable = [this](const std::string& message) {
        dialogs().warn(parentWidget(), QString::fromUtf8(kProgramTitle),
                       QString::fromUtf8(message));
    };
    ui_->cor1->set_colour(read_colour(REG, kListCor1, ui_->cor1->colour(), unreadable));
    ui_->cor2->set_colour(read_colour(REG, kListCor2, ui_->cor2->colour(), unreadable));
    ui_->linhash->setChecked(REG.read_flag(kLinhasHorizontais));
    ui_->manter_subpastas->setChecked(REG.read_flag(kManterSubpastas));
}

void Tform_config::write_settings(settings::SettingsStore& REG) const {
    using namespace settings;
    REG.write(kDirBuscar, local_bytes(ui_->dir_buscar->text()));
    REG.write(kDirSalvar, local_bytes(ui_->dir_salvar->text()));
    REG.write_flag(kMinimizar, ui_->minimizar->isChecked());
    REG.write(kListCor1, colour_to_text(ui_->cor1->colour()));
    REG.write(kListCor2, colour_to_text(ui_->cor2->colour()));
    REG.write_flag(kLinhasHorizontais, ui_->linhash->isChecked());
    REG.write_flag(kManterSubpastas, ui_->manter_subpastas->isChecked());
}

bool Tform_config::grid_lines() const {
    return ui_->linhash->isChecked();
}

void Tform_config::set_automatic_colours(const QColor& background, const QColor& text) {
    ui_->cor1->set_automatic_colour(background);
    ui_->cor2->set_automatic_colour(text);
}

}  // namespace quillora
