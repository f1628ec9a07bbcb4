// Writes a photo-like JPEG of any size without holding the picture: soft
// shapes of several sizes (value noise in three octaves), fine grain and
// sensor noise, encoded row by row at quality 90, 4:2:0. The same arguments
// always give the same file, so benchmark runs compare like with like.
//
//   make_photo WIDTH HEIGHT OUT.jpg
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "plain_jpeg.h"

namespace {

std::uint32_t hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    return h ^ (h >> 15);
}

// Value noise: a lattice of random levels `cell` pixels apart, blended
// smoothly; 0 to 255.
int value_noise(int x, int y, int cell, std::uint32_t seed) {
    const int cx = x / cell, cy = y / cell;
    const int fx = (x % cell) * 256 / cell, fy = (y % cell) * 256 / cell;
    auto at = [&](int i, int j) {
        return static_cast<int>(
            hash(static_cast<std::uint32_t>(cx + i), static_cast<std::uint32_t>(cy + j), seed) &
            255);
    };
    // Smoothstep weights in 1/256.
    const int sx = fx * fx * (768 - 2 * fx) / 65536, sy = fy * fy * (768 - 2 * fy) / 65536;
    const int top = at(0, 0) * (256 - sx) + at(1, 0) * sx;
    const int bottom = at(0, 1) * (256 - sx) + at(1, 1) * sx;
    return (top * (256 - sy) + bottom * sy) >> 16;
}

int clamp(int v) {
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_photo WIDTH HEIGHT OUT.jpg\n");
        return 2;
    }
    const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
    if (width <= 0 || height <= 0 || width > 65500 || height > 65500) {
        std::fprintf(stderr, "make_photo: sides from 1 to 65500\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[3], "wb");
    if (!out) {
        std::perror(argv[3]);
        return 1;
    }
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, out);
    start_quality_90(c, static_cast<std::size_t>(width), static_cast<std::size_t>(height), 3,
                     JCS_RGB);
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
    const int large = width / 6 + 1, middle = width / 40 + 1, small = 24;
    for (int y = 0; y < height; ++y) {
        unsigned char* p = row.data();
        for (int x = 0; x < width; ++x, p += 3) {
            const int shape = value_noise(x, y, large, 1) / 2 + value_noise(x, y, middle, 2) / 3 +
                              value_noise(x, y, small, 3) / 6;
            const int grain =
                static_cast<int>(
                    hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 4) & 31) -
                16;
            const int tint = value_noise(x, y, large, 5) - 128;
            p[0] = static_cast<unsigned char>(clamp(shape + tint / 2 + grain));
            p[1] = static_cast<unsigned char>(clamp(shape + grain));
            p[2] = static_cast<unsigned char>(clamp(shape - tint / 2 + grain / 2));
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return std::fclose(out) == 0 ? 0 : 1;
}
