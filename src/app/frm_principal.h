// The main window: the tab strip of the four modes, the source list with its
// information panel, the folder fields, the left column of buttons and the
// status bar. It builds the widgets, binds the actions and connects the parts
// that do the work: the mode switch, the source list, the batch run, the
// directory search and the list-file load.
#pragma once

#include <QMainWindow>
#include <memory>
#include <string>
#include <vector>

#include "engine/modes.h"
#include "settings/settings_store.h"

class QMenu;

namespace Ui {
class Tform_principal;
}

namespace quillora {

class ActionTable;
class Anchors;
class FolderSearch;
class InfoPanel;
class ListLoad;
class ModeSwitch;
class ProgressoBar;
class SourceListModel;
class SourceListView;
class Tform_carregar;
class Tform_buscar;
class Tform_definir;
class Tform_screen;
class Tform_sobre;
class Tform_progresso;
class TFormErro;
class ToolWindows;
class WindowRun;
struct DroppedItem;

class Tform_principal : public QMainWindow {
    Q_OBJECT
  public:
    explicit Tform_principal(QWidget* parent = nullptr);
    ~Tform_principal() override;

    // Creates the reusable windows, hidden (the program does it right after
    // creating the main window).
    void create_windows();

    // The current mode: the selected tab; and its descriptor.
    Mode current_mode() const;
    const std::string& descriptor() const;

    ActionTable& actions() const { return *actions_; }
    InfoPanel& info_panel() const;
    // The source list: the view's side, and the lists themselves.
    SourceListView& list_view() const { return *list_; }
    SourceListModel& source_list() const;
    ProgressoBar* progress_bar() const { return progress_; }
    // The reusable windows (made by create_windows).
    Tform_carregar* carregar() const;
    Tform_definir* definir() const;
    Tform_sobre* sobre() const { return sobre_; }
    Tform_screen* screen() const;
    Tform_buscar* buscar() const;
    Tform_progresso* progresso() const;
    // The window side of the batch run (made by create_windows).
    WindowRun& batch_run() const { return *run_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    // A close request during a run acts as Cancel; the window closes once
    // the files being converted are done.
    void closeEvent(QCloseEvent* event) override;

  private:
    void FormCreate();
    void apply_folders();
    void build_buttons();
    void build_actions();
    void fit_to_font_and_size();
    void show_info(bool shown);

    void acao_converterExecute();
    // Files and folders dropped on the list.
    void lista_arquivosDragDrop(const std::vector<DroppedItem>& dropped);
    void acao_list_openExecute();
    void acao_list_deleteExecute();
    void acao_list_limpaExecute();
    void Ajuda1Click();
    // The options dialog.
    void b05Click();
    void Sobre1Click();

    std::unique_ptr<Ui::Tform_principal> ui_;
    std::unique_ptr<ActionTable> actions_;
    std::unique_ptr<Anchors> anchors_;
    SourceListView* list_ = nullptr;
    ModeSwitch* modes_ = nullptr;
    ProgressoBar* progress_ = nullptr;
    QMenu* pop_ = nullptr;
    std::unique_ptr<ListLoad> load_;
    std::unique_ptr<FolderSearch> search_;
    WindowRun* run_ = nullptr;
    std::unique_ptr<ToolWindows> tools_;
    Tform_sobre* sobre_ = nullptr;
    TFormErro* erro_ = nullptr;

    settings::SettingsStore REG_;
};

}  // namespace quillora
