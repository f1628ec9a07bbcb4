// The reduced sizes a JPEG file can be decoded at.
#pragma once

#include "platform/display.h"

namespace quillora {

// The scales offered: each side divided by 1, 2, 4 or 8 (rounded up, as the
// library does). Returns the largest divisor whose result is still at least
// `at_least` in both directions; 1 when no reduction qualifies or a side is
// not positive.
int jpeg_scale_divisor(int width, int height, display::Size at_least) noexcept;

// The size a picture of width x height decodes to with that divisor.
display::Size jpeg_scaled_size(int width, int height, int divisor) noexcept;

}  // namespace quillora
