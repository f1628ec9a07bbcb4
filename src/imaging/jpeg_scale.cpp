/*
 * Picks the coarsest of the library's 1/8, 1/4 and 1/2 reductions that still covers a wanted size,
 * and gives the decoded size for a divisor.
 */
#include "imaging/jpeg_scale.h"

#include <algorithm>

namespace quillora {
namespace {

int reduced(int side, int divisor) noexcept {
    // This is a rounded-up division done in long long, so side + divisor - 1 cannot overflow; for
    // example, 1001 / 8 gives 126.
    return static_cast<int>((static_cast<long long>(side) + divisor - 1) / divisor);
}

}  // namespace

int jpeg_scale_divisor(int width, int height, display::Size at_least) noexcept {
    if (width <= 0 || height <= 0)
        return 1;
    // The largest divisor is tried first, so the first match is the smallest size that is still
    // enough.
    for (int divisor : {8, 4, 2}) {
        if (reduced(width, divisor) >= at_least.width &&
            reduced(height, divisor) >= at_least.height) {
            return divisor;
        }
    }
    return 1;
}

display::Size jpeg_scaled_size(int width, int height, int divisor) noexcept {
    if (divisor < 1)
        divisor = 1;
    return {reduced(std::max(width, 0), divisor), reduced(std::max(height, 0), divisor)};
}

}  // namespace quillora
