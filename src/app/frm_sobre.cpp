/*
 * Builds the about box, grown to the font and then fixed in size, with the maker's page in its
 * link label. Also gives the path of the help file that sits beside the program.
 */
#include "app/frm_sobre.h"

#include <QCoreApplication>
#include <QDir>
#include <QIcon>

#include "platform/maker.h"
#include "ui/default_button_qt.h"
#include "ui/growth_qt.h"
#include "ui_frm_sobre.h"

namespace quillora {

Tform_sobre::Tform_sobre(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::Tform_sobre>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    ui_->image->setPixmap(QIcon(QStringLiteral(":/sobre_logo.svg")).pixmap(32, 32));
    QFont title(QStringLiteral("MS Sans Serif"), 12);
    title.setBold(true);
    ui_->Label1->setFont(title);
    ui_->urlsite->setText(QString::fromUtf8(kMakerPage));
    // At a larger font the box grows in proportion, so that no text is cut.
    grow_window(*this, font_growth({ui_->Label1, ui_->Label2, ui_->urlsite}));
    // The size is fixed only after growing, so the user cannot resize the grown box.
    setFixedSize(size());
    ui_->btok->setIcon(QIcon(QStringLiteral(":/passo_feito.svg")));
    enter_presses_default(*this);
}

Tform_sobre::~Tform_sobre() = default;

QString help_file_path() {
    // The help file is looked for in the program's own folder, whatever the working folder is.
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("ajuda_quillora.chm"));
}

}  // namespace quillora
