/*
 * Pure helpers: the bar's percentage after each file, and which closing steps a batch summary
 * allows.
 */
#include "engine/run_progress.h"

namespace quillora {

std::optional<int> progress_after(std::size_t index, std::size_t count) noexcept {
    const std::size_t next = index + 1;
    if (next >= count)
        return std::nullopt;
    // With count 4, index 0 gives 25 and index 2 gives 75; index 3 already returned none above.
    return static_cast<int>(next * 100 / count);
}

RunEnd run_end(const std::optional<BatchSummary>& summary) noexcept {
    if (!summary)
        return {};
    return {summary->cancelled || summary->output_folder_failed, summary->failed == 0};
}

}  // namespace quillora
