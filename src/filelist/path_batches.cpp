/*
 * Collects paths and hands them to the sink when flushed, timing the interval with the injected
 * clock from construction or the last flush or restart.
 */
#include "filelist/path_batches.h"

#include <utility>

namespace quillora::filelist {

PathBatches::PathBatches(std::size_t most, std::chrono::milliseconds interval, Sink sink,
                         std::function<Clock::time_point()> now)
    : most_(most),
      interval_(interval),
      sink_(std::move(sink)),
      now_(std::move(now)),
      since_(now_()) {}

bool PathBatches::interval_passed() const {
    return now_() - since_ >= interval_;
}

bool PathBatches::due() const {
    return batch_.size() >= most_ || (!batch_.empty() && interval_passed());
}

void PathBatches::flush() {
    if (!batch_.empty())
        sink_(batch_);
    // An empty batch skips the sink but still restarts the interval.
    batch_.clear();
    restart();
}

void PathBatches::restart() {
    since_ = now_();
}

}  // namespace quillora::filelist
