// Paths handed on in batches: a long search or list load gives its paths to
// the list a batch at a time, so the list is laid out once per batch rather
// than once per path, and still keeps up with the work.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace quillora::filelist {

class PathBatches {
  public:
    using Clock = std::chrono::steady_clock;
    using Sink = std::function<void(std::span<const std::string>)>;

    // Batches of at most `most` paths, handed to `sink` at most `interval`
    // apart. `now` tells the time (tests set their own).
    PathBatches(std::size_t most, std::chrono::milliseconds interval, Sink sink,
                std::function<Clock::time_point()> now = &Clock::now);

    void add(std::string path) { batch_.push_back(std::move(path)); }
    std::size_t waiting() const noexcept { return batch_.size(); }
    // The interval has passed since the last batch (or the start).
    bool interval_passed() const;
    // A batch is due: `most` paths wait, or some wait and the interval has
    // passed.
    bool due() const;
    // Hands on the waiting paths (if any) and starts the interval again.
    void flush();
    // Starts the interval again.
    void restart();

  private:
    std::size_t most_;
    std::chrono::milliseconds interval_;
    Sink sink_;
    std::function<Clock::time_point()> now_;
    Clock::time_point since_;
    std::vector<std::string> batch_;
};

}  // namespace quillora::filelist
