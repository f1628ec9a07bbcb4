// What the progress side of a window run shows, decided without a window:
// the status bar's position after each finished file and the steps ticked
// once the files are done.
#pragma once

#include <cstddef>
#include <optional>

#include "engine/batch_run.h"

namespace quillora {

// The progress bar's position once entry `index` of a list of `count` has
// finished (files are reported in list order): index + 1 files of count, in
// whole percent; none after the last file (the bar empties at the end).
std::optional<int> progress_after(std::size_t index, std::size_t count) noexcept;

// The steps of the progress window ticked before the files convert (lines 0
// to 3), and the two that may follow them.
inline constexpr int kStepsBeforeFiles = 4;
inline constexpr int kStepFilesDone = 4;
inline constexpr int kStepAllConverted = 5;

// How the files of a run ended, for the steps that follow them: `summary`
// is none when the run never started (stopped before the first file).
struct RunEnd {
    bool stopped = true;         // cancelled, or the output folder failed: no further step
    bool all_converted = false;  // every file converted or skipped: the last step too
};
RunEnd run_end(const std::optional<BatchSummary>& summary) noexcept;

}  // namespace quillora
