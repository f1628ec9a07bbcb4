/*
 * Asks how to add files, either by picking them by hand or by searching the folder; the subfolder
 * choice is enabled only for the search. The owner reads both choices after exec() returns.
 */
#include "filelist/frm_definir.h"

#include "ui/default_button_qt.h"
#include "ui/growth_qt.h"
#include "ui_frm_definir.h"

namespace quillora {

Tform_definir::Tform_definir(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::Tform_definir>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    grow_window(*this, font_growth({ui_->s_01, ui_->s_02, ui_->subdir}));
    setFixedSize(size());
    move(492, 279);
    // The subfolder choice belongs to the search; it keeps its tick while disabled.
    connect(ui_->s_01, &QRadioButton::toggled, this,
            [this](bool manual) { ui_->subdir->setEnabled(!manual); });
    enter_presses_default(*this);
}

Tform_definir::~Tform_definir() = default;

bool Tform_definir::search_chosen() const {
    // s_02 checked means the search was chosen; s_01 is the manual pick.
    return ui_->s_02->isChecked();
}
bool Tform_definir::subdirectories() const {
    return ui_->subdir->isChecked();
}

}  // namespace quillora
