// A folder field: a one-line text field with a browse button at its right
// end that opens the folder picker.
#pragma once

#include <QString>

class QLineEdit;

namespace quillora {

// Adds the browse button (object name `name`, hint "Procurar Pasta") to
// `field`. It opens the folder picker over the field's window with the
// field's folder preselected; a chosen folder replaces the field's text.
// `spoken` is the button's name for assistive technology, saying which
// folder it browses.
void add_folder_browse(QLineEdit* field, const char* name, const QString& spoken);

}  // namespace quillora
