// What assistive technology reads: every control a user can reach with the
// keyboard, and every button, has a name of its own in its window; the
// progress window's steps read as a list.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QMenu>
#include <QTabWidget>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "app/frm_erro.h"
#include "app/frm_principal.h"
#include "engine/frm_progresso.h"
#include "engine/step_list_qt.h"
#include "filelist/source_list_view_qt.h"
#include "imaging/bmp.h"
#include "settings/frm_config.h"
#include "support/fixtures.h"
#include "support/qt_print.h"
#include "support/stored_settings.h"
#include "support/temp_dir.h"
#include "tools/frm_executavel.h"

namespace quillora {
namespace {

QString role_name(QAccessible::Role role) {
    switch (role) {
        case QAccessible::PushButton:
            return "push button";
        case QAccessible::ButtonMenu:
            return "menu button";
        case QAccessible::CheckBox:
            return "check box";
        case QAccessible::EditableText:
            return "text";
        case QAccessible::List:
            return "list";
        case QAccessible::PageTabList:
            return "page tab list";
        case QAccessible::SpinBox:
            return "spin button";
        default:
            return QString::number(role, 16);
    }
}

// The control a focusable widget stands for: the widget whose focus it
// receives (a spin box's text field stands for the spin box).
QWidget* control_of(QWidget* widget) {
    for (QWidget* up = widget->parentWidget(); up != nullptr; up = up->parentWidget()) {
        if (up->focusProxy() == widget)
            return up;
    }
    return widget;
}

// The controls of `window` (of all its pages) that take the keyboard focus
// (as assistive technology is told), and its buttons.
std::vector<QWidget*> controls(QWidget* window) {
    std::vector<QWidget*> found;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // A widget whose focus goes to another is read as that one, unless
        // that one takes no focus: then the widget is read as focusable.
        const QWidget* proxy = widget->focusProxy();
        if (widget->window() != window ||
            (proxy != nullptr && (proxy->focusPolicy() & Qt::TabFocus) != 0))
            continue;
        const bool focusable = (widget->focusPolicy() & Qt::TabFocus) != 0;
        if (!focusable && qobject_cast<QAbstractButton*>(widget) == nullptr)
            continue;
        found.push_back(control_of(widget));
    }
    return found;
}

// Walks `window` and its drop-downs: every control named, no name twice in
// one window. With QUILLORA_PRINT_WALK set, prints what is read.
void expect_named(QWidget* window, const char* title) {
    std::vector<QWidget*> windows{window};
    for (QMenu* menu : window->findChildren<QMenu*>())
        windows.push_back(menu);
    const bool print = std::getenv("QUILLORA_PRINT_WALK") != nullptr;
    if (print)
        std::printf("== %s\n", title);
    for (QWidget* each : windows) {
        std::map<QString, std::string> names;  // name -> object
        for (QWidget* control : controls(each)) {
            QAccessibleInterface* read = QAccessible::queryAccessibleInterface(control);
            const std::string object = control->objectName().toStdString();
            ASSERT_NE(read, nullptr) << object;
            const QString name = read->text(QAccessible::Name).simplified();
            if (print) {
                const QString description = read->text(QAccessible::Description);
                std::printf("  %-18s %-14s \"%s\"%s%s\n", qPrintable(control->objectName()),
                            qPrintable(role_name(read->role())), qPrintable(name),
                            description.isEmpty() ? "" : " - ", qPrintable(description));
            }
            EXPECT_FALSE(name.isEmpty())
                << title << ": " << object << " of " << control->metaObject()->className();
            const auto [at, fresh] = names.emplace(name, object);
            EXPECT_TRUE(fresh || name.isEmpty()) << title << ": " << object << " and " << at->second
                                                 << " both read " << name.toStdString();
        }
    }
}

TEST(AccessibleNames, EveryControlOfEveryWindowHasANameOfItsOwn) {
    testing::StoredSettings stored;
    testing::TempDir dir;
    Tform_principal main;
    main.create_windows();
    // With a list, so that every control is in use.
    write_bmp(testing::pattern_bitmap(8, 8), dir.file("a.bmp"));
    main.source_list().append({dir.file("a.bmp")});
    main.list_view().select_first_and_show();
    expect_named(&main, "Tform_principal");

    Tform_config options;
    expect_named(&options, "Tform_config");
    Tform_executavel icons;
    expect_named(&icons, "Tform_executavel");
    TFormErro error;
    expect_named(&error, "TFormErro");
    expect_named(main.progresso(), "Tform_progresso");
}

TEST(AccessibleNames, ProgressStepsReadAsAListTickedOnesConcluded) {
    Tform_progresso window;
    StepList* steps = window.steps();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(steps);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    ASSERT_EQ(list->childCount(), StepList::kLines);
    steps->tick(0);
    steps->tick(1);
    for (int k = 0; k < StepList::kLines; ++k) {
        QAccessibleInterface* item = list->child(k);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->role(), QAccessible::ListItem);
        EXPECT_EQ(item->parent(), list);
        EXPECT_EQ(list->indexOfChild(item), k);
        EXPECT_EQ(item->state().checked, k < 2);
        EXPECT_EQ(item->text(QAccessible::Name),
                  k < 2 ? steps->line(k) + QString::fromUtf8(" concluído") : steps->line(k));
    }
    EXPECT_EQ(list->child(0)->text(QAccessible::Name),
              QString::fromUtf8("Iniciando a Conversão ... concluído"));
    steps->open_all();
    EXPECT_EQ(list->child(0)->text(QAccessible::Name),
              QString::fromUtf8("Iniciando a Conversão ..."));
}

}  // namespace
}  // namespace quillora
