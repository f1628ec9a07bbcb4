#include "ui/folder_field_qt.h"

#include <QAction>
#include <QIcon>
#include <QLineEdit>

#include "ui/dialogs_qt.h"

namespace quillora {

void add_folder_browse(QLineEdit* field, const char* name, const QString& spoken) {
    QAction* browse = field->addAction(QIcon(":/pasta.svg"), QLineEdit::TrailingPosition);
    browse->setObjectName(name);
    browse->setToolTip(QString::fromUtf8("Procurar Pasta"));
    // The button takes the action's text as its accessible name.
    browse->setText(spoken);
    QObject::connect(browse, &QAction::triggered, field, [field] {
        if (auto chosen = dialogs().pick_folder(field->window(), field->text()))
            field->setText(*chosen);
    });
}

}  // namespace quillora
