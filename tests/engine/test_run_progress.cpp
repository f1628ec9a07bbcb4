// The progress side of a window run: the bar's position after each file and
// the steps that follow the files.
#include "engine/run_progress.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

// The cases fit (index + 1) * 100 / count rounded down: 1 of 3 gives 200 / 3 = 66, and 398 of 400
// gives 39900 / 400 = 99. The last file (0 of 1, 1 of 2) and an index past the count (7 of 3) give
// no position.
TEST(RunProgress, TheBarFollowsTheFilesFinishedInListOrder) {
    const struct {
        std::size_t index, count;
        std::optional<int> position;
    } cases[] = {
        {0, 1, std::nullopt}, {0, 2, 50},  {1, 2, std::nullopt}, {0, 3, 33},
        {1, 3, 66},           {0, 400, 0}, {398, 400, 99},       {7, 3, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(progress_after(c.index, c.count), c.position) << c.index << " of " << c.count;
}

// No summary counts as stopped. A cancelled run is stopped yet all_converted, and any failed file,
// the output folder's included, clears all_converted.
TEST(RunProgress, TheStepsAfterTheFilesFollowHowTheRunEnded) {
    BatchSummary done, failed, cancelled, folder;
    failed.failed = 1;
    cancelled.cancelled = true;
    folder.output_folder_failed = true;
    folder.failed = 1;
    const struct {
        const char* what;
        std::optional<BatchSummary> summary;
        bool stopped, all_converted;
    } cases[] = {
        {"never started", std::nullopt, true, false},
        {"every file converted or skipped", done, false, true},
        {"a file failed", failed, false, false},
        {"cancelled", cancelled, true, true},
        {"the output folder failed", folder, true, false},
    };
    for (const auto& c : cases) {
        const RunEnd end = run_end(c.summary);
        EXPECT_EQ(end.stopped, c.stopped) << c.what;
        EXPECT_EQ(end.all_converted, c.all_converted) << c.what;
    }
}

}  // namespace
}  // namespace quillora
