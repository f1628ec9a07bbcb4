// The facts of the primary screen.
#pragma once

#include "platform/display.h"

namespace quillora::display {

// The primary screen's depth (any depth of 24 or more is a true-colour
// screen: bitmaps get 32 bits per pixel) and the standard icon size; a true-
// colour screen when there is no screen.
Screen primary_screen();

}  // namespace quillora::display
