// The window side of a batch run: the progress window's paced steps, the
// status bar's progress, Cancel, and the end-of-run box.
#pragma once

#include <QObject>
#include <atomic>
#include <memory>
#include <string>

#include "engine/batch_run.h"

class QWidget;

namespace quillora {

class ProgressoBar;
class RunReport;
class Tform_progresso;

class WindowRun : public QObject {
    Q_OBJECT
  public:
    // Makes the progress window, hidden and not a child of `owner` (it
    // stays enabled while the owner is disabled): its Cancel asks the
    // running batch to stop, its showing or closing clears that request.
    // `bar` shows the progress; the end-of-run box opens over `owner`.
    WindowRun(ProgressoBar& bar, QWidget* owner);
    ~WindowRun() override;

    Tform_progresso* progress_window() const { return progresso_.get(); }

    // How a run converts: the number of workers (0: one per processor) and
    // the hooks tests use.
    BatchOptions& options() { return options_; }
    bool cancel_flag() const { return cancel_; }
    bool running() const { return running_; }
    // A request to close the owner during a run: it closes once the files
    // being converted are done.
    void ask_to_close() { close_asked_ = true; }

    // Runs the plan as the window shows it: only the progress window
    // responds meanwhile, its line 2 shows `mode_caption`, the steps tick one
    // paced second apart around the files, and the end-of-run box follows;
    // a cancel, or an end without a box, is said in the status bar.
    // Returns whether the owner was asked to close during the run.
    bool run(const BatchPlan& plan, const std::string& mode_caption);

  private:
    void show_report(const RunReport& report);

    std::unique_ptr<Tform_progresso> progresso_;
    ProgressoBar& bar_;
    QWidget* owner_;
    BatchOptions options_;
    // Read by the batch run's workers between files.
    std::atomic<bool> cancel_{false};
    std::atomic<bool> close_asked_{false};
    bool running_ = false;
};

}  // namespace quillora
