/*
 * Implements Bitmap storage with BMP-style rows padded to 4 bytes, conversion of rows of every
 * supported depth to 24 or 32-bit blue-green-red, a fixed 256-colour screen palette with
 * nearest-colour search, and screen-depth bitmaps. draw brings each source row to BGRX with
 * row_to_bgrx, then packs it with screen_pixel and store_pixel for 16 and 8-bit targets. It copies
 * straight through for a 24-bit source on a 24-bit target, or for BGRX on a 32-bit target.
 */
#include "imaging/bitmap.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/display.h"
#include "platform/error.h"

namespace quillora {

ChannelMasks default_masks(int bpp) noexcept {
    // 5 bits per channel, with the top bit of the 16 unused.
    if (bpp == 16)
        return {0x7C00, 0x03E0, 0x001F};
    if (bpp == 24 || bpp == 32)
        return {0xFF0000, 0x00FF00, 0x0000FF};
    return {};
}

std::size_t Bitmap::stride_for(int width, int bpp) noexcept {
    // Rows are rounded up to whole 32-bit words. For example, width 3 at 24 bpp is 72 bits, and
    // (72 + 31) / 32 * 4 gives 12 bytes.
    auto bits = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bpp);
    return static_cast<std::size_t>((bits + 31) / 32 * 4);
}

std::uint64_t Bitmap::bytes_for(int width, int height, int bpp) noexcept {
    if (width <= 0 || height <= 0 || bpp <= 0)
        return 0;
    // Computed in 64 bits, so a wide, deep picture cannot overflow before the size is compared
    // with any limit.
    const std::uint64_t stride =
        (std::uint64_t{static_cast<unsigned>(width)} * static_cast<unsigned>(bpp) + 31) / 32 * 4;
    return stride * static_cast<unsigned>(height);
}

void Bitmap::Free::operator()(std::uint8_t* p) const noexcept {
    std::free(p);
}

Bitmap::Bitmap(int width, int height, int bpp, bool top_down)
    : width_(width), height_(height), bpp_(bpp), top_down_(top_down), masks_(default_masks(bpp)) {
    if (width < 0 || height < 0)
        throw Error(std::string(kOutOfResources));
    std::uint64_t stride =
        (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bpp) + 31) / 32 * 4;
    // Checked before allocating. At 32 bpp, 32768 x 16385 pixels need 131072 * 16385 bytes, just
    // over the 2 GiB limit, and fail.
    if (stride * static_cast<std::uint64_t>(height) > kMaxPixelBytes) {
        throw Error(std::string(kOutOfResources));
    }
    stride_ = static_cast<std::size_t>(stride);
    // A zero side empties both sides, so empty() and bits_size() agree and nothing is allocated.
    if (width == 0 || height == 0) {
        width_ = height_ = 0;
        stride_ = 0;
    } else {
        // calloc hands out fresh zero pages for large blocks without touching them.
        bits_.reset(static_cast<std::uint8_t*>(std::calloc(bits_size(), 1)));
        if (!bits_)
            throw Error(std::string(kOutOfResources));
    }
    if (bpp <= 8)
        palette_.assign(std::size_t{1} << bpp, Rgbq{});
}

Bitmap Bitmap::clone() const {
    Bitmap copy(width_, height_, bpp_, top_down_);
    if (bits_size() > 0)
        std::memcpy(copy.bits(), bits(), bits_size());
    // Palette and masks are copied after construction, because the constructor resets them to the
    // defaults for the depth.
    copy.palette_ = palette_;
    copy.masks_ = masks_;
    return copy;
}

void Bitmap::fill(std::uint8_t byte) noexcept {
    if (bits_size() > 0)
        std::memset(bits(), byte, bits_size());
}

// ---------------------------------------------------------------------------
// Row conversion

namespace {

// How to take one channel out of a masked pixel and widen it to 8 bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;

    explicit Channel(std::uint32_t m) : mask(m) {
        if (m == 0)
            return;
        // For 0x03E0 the shift is 5 and max is 31, the channel's largest value.
        shift = std::countr_zero(m);
        max = m >> shift;
        // A mask with holes is taken up to its highest bit.
    }
    std::uint8_t operator()(std::uint32_t pixel) const noexcept {
        if (max == 0)
            return 0;
        std::uint32_t v = (pixel & mask) >> shift;
        // Scales 0..max to 0..255 with rounding. For max 31, v = 31 gives (7905 + 15) / 31 = 255,
        // and v = 16 gives 132.
        return static_cast<std::uint8_t>((std::uint64_t{v} * 255 + max / 2) / max);
    }
};

template <int OutBytes>
void convert_row(const Bitmap& bitmap, int y, std::uint8_t* out) {
    // row() counts from the top whatever the storage order, so bottom-up bitmaps convert the same
    // way.
    const std::uint8_t* in = bitmap.row(y);
    const int width = bitmap.width();
    auto put = [&out](std::uint8_t b, std::uint8_t g, std::uint8_t r) {
        out[0] = b;
        out[1] = g;
        out[2] = r;
        if constexpr (OutBytes == 4)
            out[3] = 0;
        out += OutBytes;
    };
    switch (bitmap.bpp()) {
        case 1:
        case 4:
        case 8: {
            const auto& palette = bitmap.palette();
            const int bpp = bitmap.bpp();
            const int per_byte = 8 / bpp;
            const unsigned index_mask = (1u << bpp) - 1;
            for (int x = 0; x < width; ++x) {
                // The leftmost pixel sits in the high bits. At 4 bpp, x = 0 uses shift 4 and x = 1
                // uses shift 0.
                int shift = 8 - bpp * (x % per_byte + 1);
                unsigned index = (in[x / per_byte] >> shift) & index_mask;
                // An index past the end of a short colour table gives black.
                Rgbq c = index < palette.size() ? palette[index] : Rgbq{};
                put(c.blue, c.green, c.red);
            }
            break;
        }
        case 24:
            if constexpr (OutBytes == 3) {
                // 24-bit pixels are already blue, green, red, so the row is copied whole.
                std::memcpy(out, in, static_cast<std::size_t>(width) * 3);
            } else {
                for (int x = 0; x < width; ++x, in += 3)
                    put(in[0], in[1], in[2]);
            }
            break;
        case 16:
        case 32: {
            // With the default masks the bytes are already blue, green, red, then an unused byte,
            // so no mask arithmetic is needed.
            if (bitmap.bpp() == 32 && bitmap.has_default_masks()) {
                for (int x = 0; x < width; ++x, in += 4)
                    put(in[0], in[1], in[2]);
                break;
            }
            const Channel red(bitmap.masks().red), green(bitmap.masks().green),
                blue(bitmap.masks().blue);
            const int bytes = bitmap.bpp() / 8;
            for (int x = 0; x < width; ++x, in += bytes) {
                // Pixels are read little-endian, as BMP files store them.
                std::uint32_t pixel =
                    bytes == 2 ? std::uint32_t{in[0]} | std::uint32_t{in[1]} << 8
                               : std::uint32_t{in[0]} | std::uint32_t{in[1]} << 8 |
                                     std::uint32_t{in[2]} << 16 | std::uint32_t{in[3]} << 24;
                put(blue(pixel), green(pixel), red(pixel));
            }
            break;
        }
        default:
            // Other depths give a black row.
            std::memset(out, 0, static_cast<std::size_t>(width) * OutBytes);
    }
}

}  // namespace

void row_to_bgr(const Bitmap& bitmap, int y, std::uint8_t* out) {
    convert_row<3>(bitmap, y, out);
}
void row_to_bgrx(const Bitmap& bitmap, int y, std::uint8_t* out) {
    convert_row<4>(bitmap, y, out);
}

// ---------------------------------------------------------------------------
// The fixed 8-bit screen palette: a 6 x 6 x 6 colour cube and 40 greys, laid
// out so that entry i and entry 255 - i are complementary colours.

namespace {

constexpr int kCubeLevel = 51;  // 6 levels: 0, 51, ..., 255
constexpr int kGreys = 40;

constexpr int cube_index(int r, int g, int b) noexcept {
    // The 216 cube entries split around a 40-entry gap. Cubes 0 to 107 stay in place and 108 to
    // 215 move up by 40, leaving 108 to 147 for greys. Cube c and cube 215 - c are complements and
    // land at c and 255 - c, so (0,0,0) is 0 and (5,5,5) is 255.
    int c = r * 36 + g * 6 + b;
    return c < 108 ? c : c + kGreys;
}

constexpr std::uint8_t grey_level(int k) noexcept {
    // 255 * (k + 0.5) / 40, rounded; symmetric: level(39 - k) == 255 - level(k).
    return static_cast<std::uint8_t>((255 * (2 * k + 1) + 40) / 80);
}

int square(int v) noexcept {
    return v * v;
}

}  // namespace

const std::vector<Rgbq>& screen_palette_8bit() {
    static const std::vector<Rgbq> palette = [] {
        std::vector<Rgbq> p(256);
        for (int r = 0; r < 6; ++r) {
            for (int g = 0; g < 6; ++g) {
                for (int b = 0; b < 6; ++b) {
                    p[static_cast<std::size_t>(cube_index(r, g, b))] = {
                        static_cast<std::uint8_t>(b * kCubeLevel),
                        static_cast<std::uint8_t>(g * kCubeLevel),
                        static_cast<std::uint8_t>(r * kCubeLevel), 0};
                }
            }
        }
        for (int k = 0; k < kGreys; ++k) {
            std::uint8_t v = grey_level(k);
            p[static_cast<std::size_t>(108 + k)] = {v, v, v, 0};
        }
        return p;
    }();
    return palette;
}

std::uint8_t nearest_screen_index(std::uint8_t red, std::uint8_t green,
                                  std::uint8_t blue) noexcept {
    // The nearest cube colour is found channel by channel; the nearest grey is
    // the one nearest the mean. The better of the two is the nearest entry.
    auto level = [](int v) { return (v + kCubeLevel / 2) / kCubeLevel; };
    // Each channel is rounded to the nearest of the 6 levels. For example, 30 gives (30 + 25) / 51
    // = 1, which is level 51.
    int r = level(red), g = level(green), b = level(blue);
    int cube_distance = square(red - r * kCubeLevel) + square(green - g * kCubeLevel) +
                        square(blue - b * kCubeLevel);
    int mean = (red + green + blue + 1) / 3;
    // Grey k has level 255 * (k + 0.5) / 40: the estimate below is at most one off.
    int k = std::min(mean * kGreys / 255, kGreys - 1);
    int best_grey = k;
    int grey_distance = 1 << 30;
    for (int candidate = std::max(0, k - 1); candidate <= std::min(kGreys - 1, k + 1);
         ++candidate) {
        int v = grey_level(candidate);
        int d = square(red - v) + square(green - v) + square(blue - v);
        if (d < grey_distance) {
            grey_distance = d;
            best_grey = candidate;
        }
    }
    // On a tie the cube entry is kept.
    if (grey_distance < cube_distance)
        return static_cast<std::uint8_t>(108 + best_grey);
    return static_cast<std::uint8_t>(cube_index(r, g, b));
}

std::uint32_t screen_pixel(int depth, std::uint8_t red, std::uint8_t green,
                           std::uint8_t blue) noexcept {
    switch (depth) {
        case 8:
            return nearest_screen_index(red, green, blue);
        case 16:
            // Each channel keeps its top 5 bits, so 255 becomes 31.
            return static_cast<std::uint32_t>((red >> 3) << 10 | (green >> 3) << 5 | (blue >> 3));
        default:
            // 0xRRGGBB, which store_pixel writes low byte first as blue, green, red.
            return std::uint32_t{red} << 16 | std::uint32_t{green} << 8 | blue;
    }
}

// ---------------------------------------------------------------------------
// Screen bitmaps and drawing

namespace {

// Stores a pixel value in the target's byte layout.
inline void store_pixel(std::uint8_t* p, int depth, std::uint32_t value) noexcept {
    // Bytes are written low first; each case falls through to the lower bytes. 32 bits adds a 0
    // fourth byte, and 8 bits writes only the index.
    switch (depth) {
        case 32:
            p[3] = 0;
            [[fallthrough]];
        case 24:
            p[2] = static_cast<std::uint8_t>(value >> 16);
            [[fallthrough]];
        case 16:
            p[1] = static_cast<std::uint8_t>(value >> 8);
            [[fallthrough]];
        default:
            p[0] = static_cast<std::uint8_t>(value);
    }
}

}  // namespace

Bitmap create_screen_bitmap(int width, int height, int depth, bool top_down) {
    depth = display::normalised_depth(depth);
    Bitmap bitmap(width, height, depth, top_down);
    // An 8-bit screen bitmap needs the screen palette, because its pixel values are indices into
    // it.
    if (depth == 8)
        bitmap.palette() = screen_palette_8bit();
    if (bitmap.empty())
        return bitmap;
    // At 8 bits this is index 255: cube (5,5,5) is at distance 0, and the nearest grey, 252, is at
    // 27.
    const std::uint32_t white = screen_pixel(depth, 255, 255, 255);
    const int bytes = depth / 8;
    std::uint8_t* first = bitmap.row(0);
    for (int x = 0; x < width; ++x)
        store_pixel(first + x * bytes, depth, white);
    // Only the first row is filled pixel by pixel; the rest copy it. Only width * bytes are
    // copied, so the padding keeps its zeros.
    for (int y = 1; y < height; ++y) {
        std::memcpy(bitmap.row(y), first, static_cast<std::size_t>(width) * bytes);
    }
    return bitmap;
}

void draw(const Bitmap& source, Bitmap& target) {
    // Only the overlap is drawn; parts of the source beyond the target's edges are cut.
    const int width = std::min(source.width(), target.width());
    const int height = std::min(source.height(), target.height());
    if (width <= 0 || height <= 0)
        return;
    const int depth = target.bpp();
    const int bytes = depth / 8;
    // Sized for the whole source row, because row_to_bgrx always writes every source pixel.
    std::vector<std::uint8_t> line(static_cast<std::size_t>(source.width()) * 4);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* out = target.row(y);
        // A 24-bit source is copied as it is stored, without reading its masks.
        if (depth == 24 && source.bpp() == 24) {
            std::memcpy(out, source.row(y), static_cast<std::size_t>(width) * 3);
            continue;
        }
        std::uint8_t* bgrx = depth == 32 ? out : line.data();
        // Converting straight into the target row is used only when the source is no wider than
        // the target, since the full converted source row would run past a narrower target's row.
        if (depth == 32 && source.width() > width)
            bgrx = line.data();
        row_to_bgrx(source, y, bgrx);
        if (bgrx == out)
            continue;
        if (depth == 32) {
            std::memcpy(out, bgrx, static_cast<std::size_t>(width) * 4);
            continue;
        }
        // Other depths pack each BGRX pixel; c[2] is red and c[0] is blue.
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* c = bgrx + x * 4;
            store_pixel(out + x * bytes, depth, screen_pixel(depth, c[2], c[1], c[0]));
        }
    }
}

void clear_fourth_bytes(std::uint8_t* row, int width) noexcept {
    int x = 0;
#if defined(__SSE2__)
    // Each 32-bit lane ANDed with 0x00FFFFFF clears its high byte, which is byte 3 of a
    // little-endian pixel. Four pixels go per step, so width 10 does 8 pixels here and 2 in the
    // loop below.
    const __m128i keep = _mm_set1_epi32(0x00FFFFFF);
    for (; x + 4 <= width; x += 4) {
        auto* p = reinterpret_cast<__m128i*>(row + 4 * x);
        _mm_storeu_si128(p, _mm_and_si128(_mm_loadu_si128(p), keep));
    }
#endif
    for (; x < width; ++x)
        row[4 * x + 3] = 0;
}

}  // namespace quillora
