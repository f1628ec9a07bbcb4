// Paths handed on in batches by count and by time; the clock is the test's.
#include "filelist/path_batches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillora::filelist {
namespace {

using namespace std::chrono_literals;

// A fake clock: now moves only when a test adds to it, starting at the epoch. Each batch the sink
// receives is copied out of its span, and each batch holds at most `most` paths, with an interval
// of 20 ms.
struct Batching {
    PathBatches::Clock::time_point now{};
    std::vector<std::vector<std::string>> batches;
    PathBatches make(std::size_t most) {
        return PathBatches(
            most, 20ms,
            [this](std::span<const std::string> b) { batches.emplace_back(b.begin(), b.end()); },
            [this] { return now; });
    }
};

// A batch is due when paths are waiting and either `most` of them have arrived or 20 ms have
// passed. Exactly 20 ms counts as passed; 19 ms does not. interval_passed does not depend on
// waiting paths, and nothing is delivered until flush.
TEST(PathBatches, ABatchIsDueWhenFullOrWhenTheIntervalHasPassed) {
    const struct {
        const char* what;
        int paths;
        std::chrono::milliseconds after;
        bool interval_passed;
        bool due;
    } cases[] = {
        {"nothing waits, no time passed", 0, 0ms, false, false},
        {"nothing waits, the interval passed", 0, 20ms, true, false},
        {"some wait, 19 ms", 3, 19ms, false, false},
        {"some wait, 20 ms", 3, 20ms, true, true},
        {"full at once", 4, 0ms, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Batching b;
        PathBatches batches = b.make(4);
        for (int i = 0; i < c.paths; ++i)
            batches.add("/p" + std::to_string(i));
        b.now += c.after;
        EXPECT_EQ(batches.interval_passed(), c.interval_passed);
        EXPECT_EQ(batches.due(), c.due);
        EXPECT_TRUE(b.batches.empty());  // nothing goes on before flush
    }
}

// flush delivers the waiting paths in order and restarts the interval. /c added at 25 ms is not
// due until 45 ms. A second, empty flush delivers no batch, and restart alone resets the interval.
TEST(PathBatches, FlushHandsOnInOrderAndStartsTheIntervalAgain) {
    Batching b;
    PathBatches batches = b.make(512);
    batches.add("/a");
    batches.add("/b");
    b.now += 25ms;
    ASSERT_TRUE(batches.due());
    batches.flush();
    EXPECT_EQ(b.batches, (std::vector<std::vector<std::string>>{{"/a", "/b"}}));
    EXPECT_EQ(batches.waiting(), 0u);
    batches.add("/c");
    EXPECT_FALSE(batches.due());  // the interval counts from the flush
    b.now += 20ms;
    EXPECT_TRUE(batches.due());
    // An empty flush hands nothing on; restart alone starts the interval.
    batches.flush();
    batches.flush();
    EXPECT_EQ(b.batches.size(), 2u);
    b.now += 30ms;
    batches.restart();
    EXPECT_FALSE(batches.interval_passed());
}

}  // namespace
}  // namespace quillora::filelist
