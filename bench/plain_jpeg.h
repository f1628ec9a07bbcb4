// What the plain benchmark programs share: the encoder settings
// quillora-convert writes with, and the headers of a 32-bit BMP file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// After <cstdio>: the library's header needs FILE.
#include <jpeglib.h>

// Starts compressing width x height rows of `components` bytes in `space`
// as a baseline JFIF file of quality 90; the destination is set already.
inline void start_quality_90(jpeg_compress_struct& c, std::size_t width, std::size_t height,
                             int components, J_COLOR_SPACE space) {
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = components;
    c.in_color_space = space;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
}

inline void put32(unsigned char* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(v >> (8 * i));
}

// The 54 header bytes of a bottom-up 32-bit BMP file of width x height.
inline void bmp32_header(unsigned char* header, std::size_t width, std::size_t height) {
    const std::size_t pixels = width * 4 * height;
    header[0] = 'B';
    header[1] = 'M';
    put32(header + 2, static_cast<std::uint32_t>(54 + pixels));
    put32(header + 6, 0);
    put32(header + 10, 54);
    put32(header + 14, 40);
    put32(header + 18, static_cast<std::uint32_t>(width));
    put32(header + 22, static_cast<std::uint32_t>(height));
    header[26] = 1;
    header[27] = 0;
    header[28] = 32;
    for (std::size_t i = 29; i < 54; ++i)
        header[i] = 0;
}
