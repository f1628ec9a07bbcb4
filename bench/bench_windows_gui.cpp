// The main window's long operations, from the click to the final count
// label: entering a mode with a large stored list, a directory search over a
// large tree, loading a large list file; and the desktop capture's grab.
#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/application_qt.h"
#include "app/frm_principal.h"
#include "engine/batch_run.h"
#include "engine/window_run_qt.h"
#include "filelist/frm_definir.h"
#include "filelist/info_panel_qt.h"
#include "filelist/list_file.h"
#include "filelist/preview_qt.h"
#include "filelist/source_list_view_qt.h"
#include "imaging/bitmap.h"
#include "imaging/bmp.h"
#include "platform/display.h"
#include "tools/desktop_capture_qt.h"
#include "tools/frm_screen.h"
#include "ui/action_table_qt.h"
#include "ui/dialogs_qt.h"
#include "ui/wait_qt.h"

namespace {

// Builds `n` paths, one folder number per hundred: i = 250 gives "ferias 2/foto-250.bmp". The
// reserve lets the loop append without regrowing the vector.
std::vector<std::string> many_paths(int n) {
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        paths.push_back("/home/usuario/Imagens/ferias " + std::to_string(i / 100) + "/foto-" +
                        std::to_string(i) + ".bmp");
    }
    return paths;
}

// Entering a mode whose stored list holds N paths (the list it leaves is empty).
void BM_EnterModeWithStoredList(benchmark::State& state) {
    quillora::Tform_principal window;
    window.create_windows();
    auto* tab = window.findChild<QTabBar*>("Tab");
    window.source_list().append(many_paths(static_cast<int>(state.range(0))));
    tab->setCurrentIndex(1);  // stores the list in mode 0
    // Only the switch into mode 0 is timed; the switch back to 1 is paused, so every iteration
    // starts from the same stored list.
    for (auto _ : state) {
        tab->setCurrentIndex(0);  // enters mode 0: the list comes back
        state.PauseTiming();
        tab->setCurrentIndex(1);
        state.ResumeTiming();
    }
    // Counting N paths per iteration makes the reported rate paths per second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EnterModeWithStoredList)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Answers the list-file dialogs with a fixed file; cancels the rest.
struct FixedDialogs : quillora::Dialogs {
    QString list;
    std::optional<QString> pick_folder(QWidget*, const QString&) override { return {}; }
    std::optional<QStringList> open_pictures(QWidget*, const QString&, const QString&,
                                             const QString&,
                                             const quillora::PreviewMaker&) override {
        return {};
    }
    std::optional<QString> save_list(QWidget*) override { return {}; }
    std::optional<QString> open_list(QWidget*) override { return list; }
    std::optional<QString> open_executable(QWidget*, const QString&) override { return {}; }
    std::optional<QString> save_icon(QWidget*, const QString&) override { return {}; }
    std::optional<QString> save_capture(QWidget*, const QString&,
                                        const quillora::PreviewMaker&) override {
        return {};
    }
    std::optional<QColor> pick_colour(QWidget*, const QColor&) override { return {}; }
    void warn(QWidget*, const QString&, const QString&) override {}
    void list_box(QWidget*, quillora::ListBoxKind, const QString&, const QString&,
                  const QStringList&) override {}
};

// A folder of 100,000 pictures in 1,000 folders, made once per run.
const std::string& big_tree() {
    // The lambda runs once, at the first call. The tree is never removed, so a later run finds
    // d999/f99.bmp, the last file the loops make, and skips the 100,000 file creations. A run cut
    // short leaves that file missing, and the loops run again over what exists:
    // `create_directories` accepts existing folders and `ofstream` truncates existing files.
    static const std::string root = [] {
        std::string dir = (std::filesystem::temp_directory_path() / "quillora-bench-tree").string();
        if (!std::filesystem::exists(dir + "/d999/f99.bmp")) {
            for (int d = 0; d < 1000; ++d) {
                const std::string sub = dir + "/d" + std::to_string(d);
                std::filesystem::create_directories(sub);
                for (int f = 0; f < 100; ++f)
                    std::ofstream(sub + "/f" + std::to_string(f) + ".bmp");
            }
        }
        return dir;
    }();
    return root;
}

// The action table is updated before every click, so the button is clicked after that refresh
// rather than in whatever state the previous step left.
void click(quillora::Tform_principal& window, const char* button) {
    window.actions().update_all();
    window.findChild<QAbstractButton*>(button)->click();
}

void BM_DirectorySearchFromClick(benchmark::State& state) {
    quillora::Tform_principal window;
    window.create_windows();
    window.show();
    // The folder, the `s_02` choice and the subfolder box are set once; every timed search reuses
    // them.
    window.findChild<QLineEdit*>("diretorio_buscar")->setText(QString::fromStdString(big_tree()));
    window.definir()->findChild<QRadioButton*>("s_02")->setChecked(true);
    window.definir()->findChild<QCheckBox*>("subdir")->setChecked(true);
    for (auto _ : state) {
        // Queued before the click, the accept can only run once the click enters an event loop; it
        // then accepts the `definir` dialog with no user present.
        QTimer::singleShot(0, [&] { window.definir()->accept(); });
        click(window, "bt_buscar");
        state.PauseTiming();
        // The count check and the `d_01` click are untimed; a wrong count marks the benchmark as
        // failed, and the click of `d_01` comes before the next timed search.
        if (window.findChild<QLabel*>("total_arquivos")->text() !=
            "100000 Arquivo(s) Adicionado(s)")
            state.SkipWithError("not every file was found");
        click(window, "d_01");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DirectorySearchFromClick)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadListFileFromClick(benchmark::State& state) {
    const std::string list =
        (std::filesystem::temp_directory_path() / "quillora-bench.lai").string();
    // The list file is written once, with 100,000 paths in BmpToJpeg mode, before any window
    // exists.
    quillora::filelist::save_list_file(list, quillora::Mode::BmpToJpeg, many_paths(100000));
    FixedDialogs dialogs;
    dialogs.list = QString::fromStdString(list);
    // Installed before the window is built. It is reset to null before the function returns, so no
    // pointer to the local `dialogs` outlives it.
    quillora::set_dialogs(&dialogs);
    quillora::Tform_principal window;
    window.create_windows();
    window.show();
    for (auto _ : state) {
        // `d_03` asks the dialogs for a list file, and `open_list` answers with the one saved
        // above.
        click(window, "d_03");
        state.PauseTiming();
        if (window.findChild<QLabel*>("total_arquivos")->text() !=
            "100000 Arquivo(s) Adicionado(s)")
            state.SkipWithError("the list did not load whole");
        click(window, "d_01");
        state.ResumeTiming();
    }
    quillora::set_dialogs(nullptr);
    std::filesystem::remove(list);
}
BENCHMARK(BM_LoadListFileFromClick)->Unit(benchmark::kMillisecond)->UseRealTime();

// The capture's grab of the primary screen into a screen bitmap at each
// depth (the screen of the platform in use: run under Xvfb with
// QT_QPA_PLATFORM=xcb for a real one), and the viewer taking the picture.
void BM_GrabPrimaryScreen(benchmark::State& state) {
    // The depths 32, 24, 16 and 8 each pass through `normalised_depth` before the grab.
    const int depth = quillora::display::normalised_depth(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        quillora::Bitmap capture = quillora::grab_primary_screen(depth);
        // An empty capture marks the benchmark as failed, but the loop still runs its remaining
        // iterations.
        if (capture.empty())
            state.SkipWithError("the system gave no picture");
        benchmark::DoNotOptimize(capture.row(0));
    }
}
BENCHMARK(BM_GrabPrimaryScreen)
    ->Arg(32)
    ->Arg(24)
    ->Arg(16)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ViewerTakesCapture(benchmark::State& state) {
    quillora::Tform_screen viewer;
    const quillora::Bitmap capture = quillora::create_screen_bitmap(1920, 1080, 32);
    for (auto _ : state) {
        // The clone is untimed, so the timed part is `set_picture` taking the moved bitmap plus
        // `FormClose`.
        state.PauseTiming();
        quillora::Bitmap copy = capture.clone();
        state.ResumeTiming();
        viewer.set_picture(std::move(copy));
        viewer.FormClose();
    }
}
BENCHMARK(BM_ViewerTakesCapture)->Unit(benchmark::kMillisecond)->UseRealTime();

// 200 BMPs of 1920 x 1080, made once per run.
const std::vector<std::string>& batch_pictures() {
    // Each file holds the same picture; files left by an earlier run are kept, not rewritten. Each
    // row is filled as `width * 4` bytes, one per channel of a 32-bit pixel: at x = 1, y = 1 the
    // byte is 7 + 3 + 1 = 11, and larger sums wrap modulo 256.
    static const std::vector<std::string> paths = [] {
        const std::string dir =
            (std::filesystem::temp_directory_path() / "quillora-bench-batch").string();
        std::filesystem::create_directories(dir + "/out");
        quillora::Bitmap picture = quillora::create_screen_bitmap(1920, 1080, 32);
        for (int y = 0; y < picture.height(); ++y) {
            std::uint8_t* row = picture.row(y);
            for (int x = 0; x < picture.width() * 4; ++x)
                row[x] = static_cast<std::uint8_t>(x * 7 + y * 3 + (x * y) % 29);
        }
        std::vector<std::string> made;
        for (int i = 0; i < 200; ++i) {
            made.push_back(dir + "/p" + std::to_string(i) + ".bmp");
            if (!std::filesystem::exists(made.back()))
                quillora::write_bmp(picture, made.back());
        }
        return made;
    }();
    return paths;
}

std::string batch_output() {
    return (std::filesystem::temp_directory_path() / "quillora-bench-batch" / "out").string();
}

// A window run of the 200 pictures to JPEG with N workers, from the click to
// the window closing, without the paced steps (each wait is 0).
void BM_WindowBatchRun(benchmark::State& state) {
    const auto& pictures = batch_pictures();
    // The pacing step is saved and set to 0 for the loop, then restored after it, so later
    // benchmarks run with the original pacing.
    const auto pacing = quillora::pacing_second();
    quillora::set_pacing_second(std::chrono::milliseconds(0));
    quillora::Tform_principal window;
    window.create_windows();
    window.show();
    // The worker count comes from the argument, 1 or 2, and is set before the pictures are added.
    window.batch_run().options().workers = static_cast<unsigned>(state.range(0));
    window.source_list().append(pictures);
    window.findChild<QLineEdit*>("diretorio_salvar")
        ->setText(QString::fromStdString(batch_output()));
    // Each click of `b02` is one whole run of the 200 pictures into `batch_output()`.
    for (auto _ : state)
        click(window, "b02");
    quillora::set_pacing_second(pacing);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pictures.size()));
}
BENCHMARK(BM_WindowBatchRun)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same files through the engine alone, as quillora-convert runs them.
void BM_EngineBatchRun(benchmark::State& state) {
    const auto& pictures = batch_pictures();
    // The plan is built once, outside the timing; each iteration runs it with the same options and
    // an empty third argument.
    const quillora::BatchPlan plan =
        quillora::plan_batch(quillora::Mode::BmpToJpeg, pictures, batch_output());
    quillora::BatchOptions options;
    options.workers = static_cast<unsigned>(state.range(0));
    for (auto _ : state)
        quillora::run_batch(plan, options, {});
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pictures.size()));
}
BENCHMARK(BM_EngineBatchRun)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The information panel and the preview of the photo QUILLORA_BENCH_PHOTO
// names (skipped without it), for pictures of any size: bench/large_convert.sh
// runs each alone to read its peak memory.
const char* bench_photo(benchmark::State& state) {
    // A missing variable marks the benchmark as failed, but null is still returned, so the callers
    // test `path` before using it.
    const char* path = std::getenv("QUILLORA_BENCH_PHOTO");
    if (!path)
        state.SkipWithError("QUILLORA_BENCH_PHOTO names no photo");
    return path;
}

void BM_PanelFillOfPhoto(benchmark::State& state) {
    const char* path = bench_photo(state);
    // The five labels live on the stack for the whole benchmark and are the panel's targets for
    // every `fill`.
    QLabel name, size, date, resolution, thumbnail;
    quillora::InfoPanel panel(&name, &size, &date, &resolution, &thumbnail);
    for (auto _ : state) {
        if (path)
            panel.fill(path);
    }
}
BENCHMARK(BM_PanelFillOfPhoto)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PreviewOfPhoto(benchmark::State& state) {
    const char* path = bench_photo(state);
    for (auto _ : state) {
        if (path)
            benchmark::DoNotOptimize(quillora::make_preview(path));
    }
}
BENCHMARK(BM_PreviewOfPhoto)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// `setenv` with 0 keeps a `QT_QPA_PLATFORM` the caller already set, such as xcb under Xvfb;
// otherwise the offscreen platform is used.
int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // A fresh `XDG_CONFIG_HOME` gives each run an empty configuration folder. If `mkdtemp` fails,
    // the variable is left as it was.
    char config[] = "/tmp/quillora-bench-XXXXXX";
    if (::mkdtemp(config) != nullptr)
        ::setenv("XDG_CONFIG_HOME", config, 1);
    // The application exists before any benchmark builds a window, and the resources are
    // registered before the benchmarks run.
    quillora::Application app(argc, argv);
    Q_INIT_RESOURCE(quillora);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
