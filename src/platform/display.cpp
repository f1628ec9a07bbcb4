/*
 * Rounds a reported depth to a bitmap depth: 24 stays, higher gives 32, 15 to 23 gives 16, lower
 * gives 8.
 */
#include "platform/display.h"

namespace quillora::display {

int normalised_depth(int bits) noexcept {
    if (bits >= 24)
        return bits == 24 ? 24 : 32;
    if (bits >= 15)
        return 16;
    return 8;
}

}  // namespace quillora::display
