/*
 * Drives one batch run from the window side. It disables every other window and ticks the first
 * four steps a paced second apart. It then converts the files on worker threads while updating the
 * status bar, ticks the closing steps and shows the report. Cancel and a close request travel as
 * two atomic flags that the workers read through stop_asked.
 */
#include "engine/window_run_qt.h"

#include <QStringList>

#include "engine/batch_run_qt.h"
#include "engine/frm_progresso.h"
#include "engine/run_progress.h"
#include "engine/run_report.h"
#include "engine/step_list_qt.h"
#include "platform/display_qt.h"
#include "platform/maker.h"
#include "ui/dialogs_qt.h"
#include "ui/other_windows_qt.h"
#include "ui/progress_bar_qt.h"
#include "ui/wait_qt.h"

namespace quillora {

// The progress window has no parent, so disabling the owner during a run leaves it usable; the
// unique_ptr owns it.
WindowRun::WindowRun(ProgressoBar& bar, QWidget* owner)
    : QObject(owner), progresso_(std::make_unique<Tform_progresso>()), bar_(bar), owner_(owner) {
    progresso_->hide();
    // Pictures are drawn for the screen the program shows them on.
    options_.screen = display::primary_screen();
    connect(progresso_.get(), &Tform_progresso::cancel_clicked, this, [this] { cancel_ = true; });
    connect(progresso_.get(), &Tform_progresso::shown, this, [this] { cancel_ = false; });
    connect(progresso_.get(), &Tform_progresso::closed, this, [this] { cancel_ = false; });
}

WindowRun::~WindowRun() = default;

bool WindowRun::run(const BatchPlan& plan, const std::string& mode_caption) {
    running_ = true;
    bar_.set_status(QString());
    // Either flag stops the batch; this lambda is handed to the worker run, which is why both
    // flags are atomics.
    auto stop_asked = [this] { return cancel_.load() || close_asked_.load(); };

    // Nothing but the progress window responds while the run lasts.
    OtherWindowsDisabled others(progresso_.get());
    StepList* steps = progresso_->steps();
    steps->set_line(2, QString::fromStdString(mode_caption));
    progresso_->show();
    progresso_->set_run_lasting(true);
    progresso_->repaint();

    for (int line = 0; line < kStepsBeforeFiles; ++line) {
        responsive_wait(pacing_second());
        steps->tick(line);
    }

    // The files convert on worker threads; this thread shows how far the list
    // has got, answers Cancel and repaints meanwhile.
    BatchOptions options = options_;
    options.stop_when_output_folder_fails = true;
    RunReport report(plan);
    auto finished = [&](const FileResult& result) {
        report.add(result);
        // The position is none after the last entry, so the bar and caption keep the previous
        // file's values until they are cleared below.
        if (const auto position = progress_after(result.index, plan.entries.size())) {
            bar_.setValue(*position);
            bar_.set_caption(QString::fromLocal8Bit(
                std::string(paths::file_name(plan.entries[result.index].source)).c_str()));
        }
    };
    std::optional<BatchSummary> summary;
    // A Cancel during the paced steps skips the batch and leaves summary empty, so run_end reports
    // the run as stopped.
    if (!stop_asked()) {
        bar_.setValue(0);
        bar_.set_caption(QString());
        summary = run_batch_processing_events(plan, options, finished, stop_asked);
        report.close(*summary);
    }

    const RunEnd end = run_end(summary);
    // A stop counts as a cancel only when the cancel flag is set; a failed output folder or a bare
    // close request stops without the cancel message.
    const bool cancelled = end.stopped && cancel_.load();
    if (!end.stopped) {
        responsive_wait(pacing_second());
        steps->tick(kStepFilesDone);
        responsive_wait(pacing_second());
        if (end.all_converted)
            steps->tick(kStepAllConverted);
        responsive_wait(pacing_second());
    }
    // Every step is reopened before the window closes, so the next run starts from an unticked
    // list.
    steps->open_all();
    cancel_ = false;
    others.enable_again();
    progresso_->set_run_lasting(false);
    progresso_->close();
    bar_.set_caption(QString());
    bar_.setValue(0);
    // A cancel, and an end without a box, are said in the status bar.
    if (cancelled)
        bar_.set_status(QString::fromUtf8("Conversão cancelada"));
    else if (report.kind() == RunReport::Kind::Nothing)
        bar_.set_status(QString::fromUtf8("Conversão realizada com sucesso !"));
    show_report(report);
    running_ = false;
    // exchange both returns and clears the close request, so it does not carry into the next run.
    return close_asked_.exchange(false);
}

void WindowRun::show_report(const RunReport& report) {
    if (report.kind() == RunReport::Kind::Nothing)
        return;
    QStringList lines;
    for (const std::string& line : report.lines())
        lines << QString::fromLocal8Bit(line.data(), static_cast<qsizetype>(line.size()));
    const std::string text = report.text();
    dialogs().list_box(
        owner_,
        report.kind() == RunReport::Kind::Warning ? ListBoxKind::Warning : ListBoxKind::Information,
        QString::fromUtf8(kProgramTitle),
        QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())), lines);
}

}  // namespace quillora
