#include "ui/folder_field_qt.h"

#include <QAction>
#include <QIcon>
#include <QKeySequence>
#include <QLineEdit>

#include "ui/dialogs_qt.h"

namespace quillora {

void add_folder_browse(QLineEdit* field, const char* name, const QString& spoken) {
    QAction* browse = field->addAction(QIcon(":/pasta.svg"), QLineEdit::TrailingPosition);
    browse->setObjectName(name);
    browse->setToolTip(QString::fromUtf8("Procurar Pasta (Alt+Seta para Baixo)"));
    // The button takes the action's text as its accessible name.
    browse->setText(spoken);
    // The button itself takes no focus: from the field, Alt+Down or F4 opens
    // the folder dialog, as they open a combo box's list.
    browse->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_Down), QKeySequence(Qt::Key_F4)});
    browse->setShortcutContext(Qt::WidgetShortcut);
    QObject::connect(browse, &QAction::triggered, field, [field] {
        if (auto chosen = dialogs().pick_folder(field->window(), field->text()))
            field->setText(*chosen);
    });
}

}  // namespace quillora
