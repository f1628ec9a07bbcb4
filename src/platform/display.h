// Facts about the screen that pictures are drawn for. They reach the codecs
// and converters as a value: the desktop program takes it from its primary
// screen (display_qt), the command-line converter from --screen-depth.
#pragma once

namespace quillora::display {

struct Size {
    int width;
    int height;
};

// Normalises a reported depth to one the bitmaps support (32, 24, 16 or 8).
int normalised_depth(int bits) noexcept;

struct Screen {
    // Bits per pixel of bitmaps compatible with the screen: 32, 24, 16 or 8.
    int depth = 32;
    // The platform's standard icon size.
    Size icon{32, 32};

    // A screen of that depth (normalised) with the standard icon size.
    static Screen of_depth(int bits) noexcept { return {normalised_depth(bits), {32, 32}}; }
    // Colour JPEG pictures decode to 236 colours for a screen of 8 bits.
    bool palette() const noexcept { return depth <= 8; }
};

}  // namespace quillora::display
