/*
 * Builds the main window and wires its parts together. The constructor sets up the designed
 * widgets and creates the source list view, the mode switch and the list loader. It then grows the
 * window to the font and sets the anchors that share out later resizing, and FormCreate applies
 * the stored settings. The search, the batch run, the tool windows, the about box and the error
 * window exist only after create_windows. Buttons and keys trigger actions held in the
 * ActionTable, each with a function to run and, for some, a condition that enables it; update_all
 * is called after anything that can change those conditions.
 */
#include "app/frm_principal.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QStatusBar>
#include <QTabBar>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <initializer_list>

#include "app/frm_erro.h"
#include "app/frm_sobre.h"
#include "engine/window_run_qt.h"
#include "filelist/folder_search_qt.h"
#include "filelist/list_load_qt.h"
#include "filelist/mode_switch_qt.h"
#include "filelist/source_list_view_qt.h"
#include "settings/frm_config.h"
#include "tools/tool_windows_qt.h"
#include "ui/action_table_qt.h"
#include "ui/centre_qt.h"
#include "ui/folder_field_qt.h"
#include "ui/growth_qt.h"
#include "ui/progress_bar_qt.h"
#include "ui_frm_principal.h"

namespace quillora {

// list_ is made before modes_ and load_, which take it. actions_ is made before build_actions, and
// FormCreate runs last because it uses all three.
Tform_principal::Tform_principal(QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::Tform_principal>()) {
    ui_->setupUi(this);
    // Registered at once, so a failure during the rest of the setup is centred on this window.
    set_failure_main_window(this);
    // A frame with a system menu and a minimise button, no maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(":/quillora.svg"));
    ui_->imlogo->setPixmap(QIcon(":/banner.svg").pixmap(590, 80));
    progress_ = ProgressoBar::in_status_bar(ui_->barra_estado);
    build_buttons();

    list_ = new SourceListView(
        ui_->lista_arquivos, ui_->total_arquivos,
        InfoPanel(ui_->n_arquivo, ui_->n_tamanho, ui_->n_criado, ui_->n_resolucao, ui_->ver), this);
    list_->on_drop(
        [this](const std::vector<DroppedItem>& dropped) { lista_arquivosDragDrop(dropped); });
    // The mode switch asks for the information panel to be shown or hidden through show_info.
    modes_ = new ModeSwitch(ui_->Tab, *list_, [this](bool shown) { show_info(shown); });
    load_ = std::make_unique<ListLoad>(list_->model(), *progress_);
    ui_->bt_aumentar->setIcon(QIcon(":/bt_aumentar.svg"));

    add_folder_browse(ui_->diretorio_salvar, "procurar_salvar",
                      QString::fromUtf8("Procurar Pasta de Salvar Imagens"));
    add_folder_browse(ui_->diretorio_buscar, "procurar_buscar",
                      QString::fromUtf8("Procurar Pasta de Buscar Imagens"));

    fit_to_font_and_size();

    actions_ = std::make_unique<ActionTable>(this);
    build_actions();
    FormCreate();
}

// Cleared so that the failure handler stops using this window while it is being destroyed.
Tform_principal::~Tform_principal() {
    set_failure_main_window(nullptr);
}

void Tform_principal::FormCreate() {
    // Centred on the primary screen by the outer size once, at creation (and
    // again when the window manager has added the frame); never placed again.
    centre_on_screen(*this);
    // Smaller, the window would cut its controls off.
    setMinimumSize(size());
    modes_->enter(/*at_creation=*/true);
    // The settings key is opened before anything below reads from it.
    REG_.open_settings_key();
    list_->apply_grid_lines(REG_.read_flag(settings::kLinhasHorizontais));
    apply_folders();
    list_->apply_selection_colours(REG_);
    actions_->update_all();
}

void Tform_principal::apply_folders() {
    // Stored folder names are decoded with the local 8-bit encoding, and the convert step encodes
    // the save folder back the same way.
    ui_->diretorio_salvar->setText(QString::fromLocal8Bit(REG_.read(settings::kDirSalvar).c_str()));
    ui_->diretorio_buscar->setText(QString::fromLocal8Bit(REG_.read(settings::kDirBuscar).c_str()));
}

void Tform_principal::b05Click() {
    // Filled by the options dialog. It is only used when edit returns true; otherwise nothing is
    // applied.
    bool grid_lines = false;
    if (!Tform_config::edit(this, REG_, grid_lines))
        return;
    list_->apply_grid_lines(grid_lines);
    list_->apply_selection_colours(REG_);
    apply_folders();
    // Re-evaluated because the folder fields, on which the convert and search actions depend, may
    // have changed.
    actions_->update_all();
}

// Until this runs, search_, run_ and tools_ are null. The getters below test for that, but the
// actions that call into them assume this has already run.
void Tform_principal::create_windows() {
    // All hidden, in this order: the selection and search windows, the
    // loading window, the progress window, the capture's viewer, the about
    // box and the error window.
    search_ = std::make_unique<FolderSearch>(*list_, ui_->Tab, this);
    modes_->create_loading_window(this);
    run_ = new WindowRun(*progress_, this);
    tools_ = std::make_unique<ToolWindows>(this);
    sobre_ = new Tform_sobre(this);
    sobre_->hide();
    // Never shown itself unless memory runs out: see the failure handler.
    erro_ = new TFormErro(this);
    erro_->hide();
    // The failure handler uses this window in place of a new one when memory runs out.
    set_standby_error_window(erro_);
}

Tform_carregar* Tform_principal::carregar() const {
    return modes_->loading_window();
}

Tform_definir* Tform_principal::definir() const {
    return search_ ? search_->selection() : nullptr;
}

Tform_buscar* Tform_principal::buscar() const {
    return search_ ? search_->wait_window() : nullptr;
}

Tform_progresso* Tform_principal::progresso() const {
    return run_ ? run_->progress_window() : nullptr;
}

Tform_screen* Tform_principal::screen() const {
    return tools_ ? tools_->viewer() : nullptr;
}

InfoPanel& Tform_principal::info_panel() const {
    return list_->info();
}

void Tform_principal::build_buttons() {
    const std::pair<QToolButton*, const char*> pictures[] = {
        {ui_->b01, ":/b01_nova.svg"},        {ui_->b02, ":/b02_iniciar.svg"},
        {ui_->b03, ":/b03_extrair.svg"},     {ui_->b04, ":/b04_capturar.svg"},
        {ui_->b05, ":/b05_opcoes.svg"},      {ui_->b06, ":/b06_ajuda.svg"},
        {ui_->d_02, ":/list_excluir.svg"},   {ui_->d_01, ":/list_limpar.svg"},
        {ui_->d_03, ":/list_abrir.svg"},     {ui_->d_04, ":/list_salvar.svg"},
        {ui_->bt_buscar, ":/bt_buscar.svg"},
    };
    // Each button gets its picture from the resources.
    for (auto [button, picture] : pictures)
        button->setIcon(QIcon(picture));

    pop_ = new QMenu(this);
    pop_->setObjectName("pop");
    pop_->addAction(ui_->Ajuda1);
    pop_->addAction(ui_->Sobre1);
    pop_->addAction(ui_->Sair1);
    // InstantPopup opens the help, about and exit menu as soon as b06 is pressed.
    ui_->b06->setMenu(pop_);
    ui_->b06->setPopupMode(QToolButton::InstantPopup);
}

// table.add takes an action, what the action runs and, when given, a condition that enables it.
// bind ties a button to an action. The lambdas capture the list view pointer by value.
void Tform_principal::build_actions() {
    ActionTable& table = *actions_;
    SourceListView* list = list_;
    auto has_items = [list] { return list->count() > 0; };
    // A current row of -1 means that nothing is selected.
    auto has_selection = [list] { return list->current_row() != -1; };
    table.add(ui_->acao_infoshow, [list] { list->info().show(); });
    table.add(ui_->acao_infohide, [list] { list->info().hide(); });
    table.add(
        ui_->acao_list_delete, [this] { acao_list_deleteExecute(); }, has_selection);
    table.add(
        ui_->acao_list_limpa, [this] { acao_list_limpaExecute(); }, has_items);
    table.add(ui_->acao_novaconversao, [this] { modes_->reset(); });
    table.bind(ui_->d_02, ui_->acao_list_delete);
    table.bind(ui_->d_01, ui_->acao_list_limpa);
    table.bind(ui_->b01, ui_->acao_novaconversao);
    connect(ui_->Sair1, &QAction::triggered, this, &Tform_principal::close);

    table.add(
        ui_->acao_converter, [this] { acao_converterExecute(); },
        [this, has_items] { return has_items() && !ui_->diretorio_salvar->text().isEmpty(); });
    table.bind(ui_->b02, ui_->acao_converter);

    table.add(
        ui_->acao_definir,
        [this] { search_->add_files(ui_->diretorio_buscar->text(), descriptor()); },
        [this] { return !ui_->diretorio_buscar->text().isEmpty(); });
    table.bind(ui_->bt_buscar, ui_->acao_definir);
    // The preview needs a shown panel and a selected item to show.
    table.add(
        ui_->acao_visualizar, [list] { list->preview(); },
        [list, has_selection] { return list->info().visible() && has_selection(); });
    table.bind(ui_->bt_aumentar, ui_->acao_visualizar);

    // Delete and Enter in the list, F1 anywhere in the window.
    list->add_keys(ui_->acao_list_delete, {QKeySequence::Delete});
    list->add_keys(ui_->acao_visualizar,
                   {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    ui_->Ajuda1->setShortcut(QKeySequence::HelpContents);
    // The action lives only in the popup menu. Once it is also added to the window, its F1
    // shortcut works while the menu is closed.
    addAction(ui_->Ajuda1);

    table.add(ui_->acao_list_open, [this] { acao_list_openExecute(); });
    table.bind(ui_->d_03, ui_->acao_list_open);
    table.add(
        ui_->acao_list_save, [this] { load_->save(this, current_mode()); }, has_items);
    table.bind(ui_->d_04, ui_->acao_list_save);

    table.add(ui_->acao_screencapture, [this] { tools_->capture(REG_); });
    table.bind(ui_->b04, ui_->acao_screencapture);
    // b03 and b05 are connected straight to their handlers, so no condition ever disables them.
    connect(ui_->b03, &QToolButton::clicked, this, [this] { tools_->extract_icons(); });
    connect(ui_->b05, &QToolButton::clicked, this, &Tform_principal::b05Click);
    connect(ui_->Ajuda1, &QAction::triggered, this, &Tform_principal::Ajuda1Click);
    connect(ui_->Sobre1, &QAction::triggered, this, &Tform_principal::Sobre1Click);
}

Mode Tform_principal::current_mode() const {
    return modes_->current();
}

const std::string& Tform_principal::descriptor() const {
    return modes_->descriptor();
}

SourceListModel& Tform_principal::source_list() const {
    return list_->model();
}

void Tform_principal::show_info(bool shown) {
    // Showing and hiding go through the table's two info actions.
    actions_->execute(shown ? ui_->acao_infoshow : ui_->acao_infohide);
}

void Tform_principal::acao_converterExecute() {
    // Whether the folders are kept is read at each run.
    const BatchPlan plan = plan_batch(
        current_mode(), source_list().lists().shown(),
        ui_->diretorio_salvar->text().toLocal8Bit().toStdString(),
        REG_.read_flag(settings::kManterSubpastas) ? Subfolders::Kept : Subfolders::Flat);
    // When run returns true the window closes after the run. The mode descriptor goes along as a
    // field built from the caption key, "=" and the descriptor.
    if (run_->run(plan, descriptor_field(kFieldModeCaption, "=", descriptor())))
        close();
}

void Tform_principal::closeEvent(QCloseEvent* event) {
    if (run_ && run_->running()) {
        run_->ask_to_close();
        // Ignoring the event keeps the window open until the run ends.
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void Tform_principal::lista_arquivosDragDrop(const std::vector<DroppedItem>& dropped) {
    // Files join the list as the picture-open dialog adds them; a folder is
    // searched, subfolders included, as the directory search searches.
    for (const DroppedItem& item : dropped) {
        if (item.folder)
            search_->run(item.path, descriptor(), /*subdirectories=*/true);
        else
            source_list().append(std::span(&item.path, 1));
    }
    // The count is refreshed once after all the items. The first item is selected only when the
    // list is not empty.
    list_->refresh_count();
    if (list_->count() > 0)
        list_->select_first_and_show();
}

void Tform_principal::acao_list_openExecute() {
    const auto reader = ListLoad::choose(this);
    // A null reader means no list file was chosen, and nothing changes.
    if (!reader)
        return;
    // The file's mode is entered without leaving the shown one: the shown
    // list is not stored.
    modes_->enter_without_storing(reader->mode());
    load_->take(*reader);
    if (list_->count() > 0) {
        list_->select_first_and_show();
        list_->refresh_count();
    }
}

void Tform_principal::acao_list_deleteExecute() {
    // When remove_selected returns false, the information panel is hidden as well.
    if (!list_->remove_selected())
        show_info(false);
    list_->refresh_count();
}

void Tform_principal::acao_list_limpaExecute() {
    list_->clear();
    list_->refresh_count();
    show_info(false);
}

void Tform_principal::Ajuda1Click() {
    // The desktop's viewer for the file type shows it; a missing file or
    // viewer is not reported by the program.
    QDesktopServices::openUrl(QUrl::fromLocalFile(help_file_path()));
}

void Tform_principal::Sobre1Click() {
    // The about box is centred on the main window's frame and shown modally.
    sobre_->move(frameGeometry().center() - sobre_->rect().center());
    sobre_->exec();
}

void Tform_principal::fit_to_font_and_size() {
    // At a larger font than the layout was drawn for, the whole window grows
    // in proportion, so that no caption or value is cut.
    // The tabs count by their width only: the strip's height is the style's.
    const double tabs = double(ui_->Tab->sizeHint().width()) / ui_->Tab->width();
    grow_window(*this, std::max(tabs, font_growth({ui_->b01, ui_->b02, ui_->b03, ui_->b04, ui_->b05,
                                                   ui_->b06, ui_->c_arquivo, ui_->c_tamanho,
                                                   ui_->c_criado, ui_->c_resolucao, ui_->c_salvar,
                                                   ui_->c_buscar, ui_->total_arquivos})));
    // Made larger, the list and the information panel take the room; the
    // left column stays.
    using Share = Anchors::Share;
    // The anchors are made only after the window has grown to its new size.
    anchors_ = std::make_unique<Anchors>(*this);
    // wider, right and both name the three shares that most widgets take; the remaining widgets
    // are given their own.
    const Share wider{0, 1, 0, 0}, right{1, 0, 0, 0}, both{0, 1, 0, 1};
    for (QWidget* w : std::initializer_list<QWidget*>{ui_->imlogo, ui_->linha, ui_->Tab, ui_->g01,
                                                      ui_->n_arquivo, ui_->n_tamanho, ui_->n_criado,
                                                      ui_->n_resolucao})
        anchors_->add(w, wider);
    for (QWidget* w :
         std::initializer_list<QWidget*>{ui_->g04, ui_->d_01, ui_->d_02, ui_->d_03, ui_->d_04})
        anchors_->add(w, right);
    for (QWidget* w : std::initializer_list<QWidget*>{ui_->pagina, ui_->g02, ui_->lista_arquivos})
        anchors_->add(w, both);
    anchors_->add(ui_->total_arquivos, {0, 0, 1, 0});
    anchors_->add(ui_->g03, {0, 1, 1, 0});
    anchors_->add(ui_->diretorio_salvar, {0, 0.5, 0, 0});
    anchors_->add(ui_->c_buscar, {0.5, 0, 0, 0});
    anchors_->add(ui_->diretorio_buscar, {0.5, 0.5, 0, 0});
    anchors_->add(ui_->bt_buscar, right);
}

void Tform_principal::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // anchors_ is null until fit_to_font_and_size has made it, so resizes during the earlier setup
    // are passed over.
    if (anchors_)
        anchors_->follow(size());
}

}  // namespace quillora
