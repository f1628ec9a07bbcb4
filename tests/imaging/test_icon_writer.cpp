/*
 * Checks the single-image ICO writer byte by byte. EncodeIconToStream and EncodeIconBitmaps lay
 * out a 22-byte directory, a 40-byte bitmap header, an optional colour table or channel masks, and
 * then colour rows followed by 1-bit mask rows, bottom row first. The layout tests compare each
 * field with sizes worked out per case. make_icon and make_alpha_icon build icons whose bytes
 * change with every pixel and row, so any misplaced row or byte shows. Other tests cover bad input
 * (error text and nothing written), SaveIconAsIcoFile's handling of its target, reading the file
 * back through IconPicture, and CountIconsInFile with a passed or installed count source.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "imaging/bitmap.h"
#include "imaging/ico.h"
#include "imaging/icon_image.h"
#include "imaging/icon_writer.h"
#include "platform/display.h"
#include "platform/error.h"
#include "platform/files.h"
#include "support/failure_of.h"
#include "support/temp_dir.h"

namespace quillora {
namespace {

using testing::failure_of;

using Bytes = std::vector<std::uint8_t>;

// Expected failure text for a null or empty icon, compared whole against what failure_of returns
// in the failure and save tests.
const std::string kInvalidIcon = "System Error.  Code: 1402.\r\nInvalid cursor handle.";

// Reads a little-endian 16-bit field; at() throws past the end, so a file that is too short fails
// the test instead of reading beyond it. Bytes 0x20, 0x00 give 32.
std::uint32_t u16(const Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(b.at(at) | b.at(at + 1) << 8);
}
// Little-endian 32-bit field built from two 16-bit halves, low half first: the bytes A8 10 00 00
// give 4264, the resource size of a 32 x 32 icon at 32 bits.
std::uint32_t u32(const Bytes& b, std::size_t at) {
    return u16(b, at) | u16(b, at + 2) << 16;
}

// An icon of the given size and colour depth with a pixel pattern that
// differs from row to row and pixel to pixel, a colour table of `colours`
// entries for palette depths (-1: the bitmap's full table), and a mask that
// lets every third pixel show the background.
IconImage make_icon(int width, int height, int bpp, int colours = -1, bool top_down = false) {
    IconImage icon;
    icon.colour = Bitmap(width, height, bpp, top_down);
    // Palette depths get a colour table and packed indices; 16, 24 and 32 bits get raw pixel
    // bytes.
    if (bpp <= 8) {
        const int full = 1 << bpp;
        if (colours >= 0)
            icon.colour.palette().resize(static_cast<std::size_t>(colours));
        // Every entry gets its own colour and a fourth byte of 0x5A, so a writer that copies that
        // byte instead of writing 0 shows up in the colour-table test.
        for (std::size_t i = 0; i < icon.colour.palette().size(); ++i) {
            icon.colour.palette()[i] =
                Rgbq{static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(255 - i * 11),
                     static_cast<std::uint8_t>(i * 5 + 1), 0x5A};
        }
        // With an empty table (colours 0) every index is 0, so no pixel points past the table.
        const int used = colours >= 0 ? colours : full;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // The index changes with both x and y: x = 3, y = 0 with 16 colours gives 9, so
                // swapped or shifted rows change the bytes.
                const int index = used > 0 ? (x * 3 + y * 5) % used : 0;
                std::uint8_t* row = icon.colour.row(y);
                if (bpp == 8) {
                    row[x] = static_cast<std::uint8_t>(index);
                } else if (bpp == 4) {
                    // Two pixels per byte, even x in the high nibble: index 5 at x = 0 gives 0x50,
                    // then index 9 at x = 1 makes it 0x59.
                    row[x / 2] |= static_cast<std::uint8_t>(index << (x % 2 ? 0 : 4));
                } else if (index != 0) {
                    // One bit per pixel, leftmost pixel in the top bit; only non-zero indices set
                    // a bit.
                    row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
                }
            }
        }
    } else {
        // 16, 24 and 32 bits take 2, 3 or 4 bytes per pixel, filled with a pattern that changes
        // with the byte and with the row.
        const std::size_t bytes = static_cast<std::size_t>(bpp / 8);
        for (int y = 0; y < height; ++y) {
            std::uint8_t* row = icon.colour.row(y);
            for (std::size_t i = 0; i < bytes * static_cast<std::size_t>(width); ++i)
                row[i] = static_cast<std::uint8_t>(i * 29 + static_cast<std::size_t>(y) * 71 + 3);
            // Without alpha, each 32-bit pixel's fourth byte starts at 0; make_alpha_icon
            // overwrites it later.
            if (bpp == 32) {
                for (int x = 0; x < width; ++x)
                    row[4 * x + 3] = 0;
            }
        }
    }
    // The mask has the colour bitmap's size and orientation at 1 bit.
    icon.mask = Bitmap(width, height, 1, top_down);
    // Cleared first, because the loop below only ORs bits in.
    icon.mask.fill(0);
    icon.mask.palette() = {Rgbq{0, 0, 0, 0}, Rgbq{255, 255, 255, 0}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // (x + 2y) % 3 == 0 marks every third pixel and moves the pattern on each row: row 0
            // marks x = 0, 3, 6 and row 1 marks x = 1, 4, 7.
            if ((x + 2 * y) % 3 == 0)
                icon.mask.row(y)[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
    }
    return icon;
}

// A 32-bit icon whose fourth bytes are alpha values.
IconImage make_alpha_icon(int width, int height, bool top_down = false) {
    // Starts from the 32-bit pattern, then writes (x*40 + y*9) % 256 into each fourth byte (49 at
    // x = 1, y = 1) and sets alpha so the writer keeps those bytes.
    IconImage icon = make_icon(width, height, 32, -1, top_down);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            icon.colour.row(y)[4 * x + 3] = static_cast<std::uint8_t>((x * 40 + y * 9) % 256);
    }
    icon.alpha = true;
    return icon;
}

// Encodes into an in-memory stream and returns all bytes written, which for an icon is the whole
// file.
Bytes encode(const IconImage& icon) {
    MemoryIconStream stream;
    EncodeIconToStream(stream, icon);
    return stream.bytes;
}

// The rows of a bitmap in file order: bottom row first.
Bytes rows_bottom_up(const Bitmap& bitmap) {
    // Copies each row's full stride, padding included, from row height-1 down to row 0, whatever
    // the bitmap's own orientation.
    Bytes out;
    for (int y = bitmap.height() - 1; y >= 0; --y)
        out.insert(out.end(), bitmap.row(y), bitmap.row(y) + bitmap.stride());
    return out;
}

// ---------------------------------------------------------------------------
// Sizes and the file layout

struct LayoutCase {
    const char* name;
    int width, height, bpp;
    int colours;  // -1: the bitmap's full colour table
    // True when 5-6-5 channel masks are set, which makes the compression field 3 and adds 12 bytes
    // of masks after the header.
    bool bit_fields;
    // 40 header bytes plus 4 per table entry or 12 for masks: 4 bits gives 40 + 16 x 4 = 104, and
    // 8 bits with a full table gives 1064.
    std::size_t description;  // bytes of the colour description
    // File bytes per row, rounded up to 4: 17 pixels at 24 bits take 51 bytes and are stored as
    // 52; a 33-pixel mask row takes 5 bytes and is stored as 8.
    std::size_t colour_stride, mask_stride;
    // Expected biClrUsed: 0 for a full or an empty table, otherwise the table's own count.
    std::uint32_t colours_used;
};

// For each case this checks every field of the directory entry and bitmap header against the
// expected description size, strides and colour count, then compares both blocks of rows with the
// bitmap's own rows.
TEST(IconWriterLayout, SizesAndFieldsFollowTheColourBitmap) {
    // The cases cover every depth, tables that are full, empty or short, bit fields, odd and
    // non-square sizes, and sizes above 255 whose directory bytes wrap.
    const LayoutCase cases[] = {
        {"32x32 at 32 bits", 32, 32, 32, -1, false, 40, 128, 4, 0},
        {"32x32 at 4 bits", 32, 32, 4, -1, false, 104, 16, 4, 0},
        {"48x48 at 24 bits", 48, 48, 24, -1, false, 40, 144, 8, 0},
        {"256 wide", 256, 256, 32, -1, false, 40, 1024, 32, 0},
        {"8 bits, full table", 32, 32, 8, -1, false, 1064, 32, 4, 0},
        {"8 bits, no table of its own", 16, 16, 8, 0, false, 1064, 16, 4, 0},
        {"8 bits, 16 colours of its own", 16, 16, 8, 16, false, 104, 16, 4, 16},
        {"1 bit", 16, 16, 1, -1, false, 48, 4, 4, 0},
        {"16 bits 5-5-5", 16, 16, 16, -1, false, 40, 32, 4, 0},
        {"16 bits 5-6-5", 16, 16, 16, -1, true, 52, 32, 4, 0},
        {"odd width at 24 bits", 17, 5, 24, -1, false, 40, 52, 4, 0},
        {"33 wide mask", 33, 2, 32, -1, false, 40, 132, 8, 0},
        {"not square", 20, 10, 24, -1, false, 40, 60, 4, 0},
        {"200 high", 4, 200, 24, -1, false, 40, 12, 4, 0},
        {"200 wide", 200, 2, 24, -1, false, 40, 600, 28, 0},
        {"wider than 256", 300, 3, 24, -1, false, 40, 900, 40, 0},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        IconImage icon = make_icon(c.width, c.height, c.bpp, c.colours);
        if (c.bit_fields)
            icon.colour.set_masks({0xF800, 0x07E0, 0x001F});
        const Bytes file = encode(icon);

        const std::size_t colour_rows = c.colour_stride * c.height;
        const std::size_t mask_rows = c.mask_stride * c.height;
        // For 32 x 32 at 32 bits: 40 + 4096 + 128 = 4264 bytes after the 6-byte header and the
        // 16-byte entry.
        const std::size_t in_res = c.description + colour_rows + mask_rows;
        ASSERT_EQ(file.size(), 22 + in_res);

        // Directory header and entry.
        EXPECT_EQ(u16(file, 0), 0u);
        // Type 1 marks an icon file; the count says one image follows.
        EXPECT_EQ(u16(file, 2), 1u);
        EXPECT_EQ(u16(file, 4), 1u);
        // Width and height are stored in one byte each, modulo 256: 256 becomes 0 and 300 becomes
        // 44.
        EXPECT_EQ(file[6], c.width % 256);
        EXPECT_EQ(file[7], c.height % 256);  // one image's height, not doubled
        EXPECT_EQ(file[8], c.bpp);           // the depth in bits, not a colour count
        EXPECT_EQ(file[9], 0);
        EXPECT_EQ(u16(file, 10), 0u);
        EXPECT_EQ(u16(file, 12), 0u);
        // Resource size, then its offset right after the header and the single entry.
        EXPECT_EQ(u32(file, 14), in_res);
        EXPECT_EQ(u32(file, 18), 22u);

        // Colour header.
        EXPECT_EQ(u32(file, 22), 40u);
        EXPECT_EQ(u32(file, 26), static_cast<std::uint32_t>(c.width));
        // The bitmap header's height counts colour and mask rows together, so it is twice the
        // image height.
        EXPECT_EQ(u32(file, 30), static_cast<std::uint32_t>(2 * c.height));
        EXPECT_EQ(u16(file, 34), 1u);
        EXPECT_EQ(u16(file, 36), static_cast<std::uint32_t>(c.bpp));
        // Compression 3 (bit fields) when channel masks follow the header, otherwise 0.
        EXPECT_EQ(u32(file, 38), c.bit_fields ? 3u : 0u);
        EXPECT_EQ(u32(file, 42), colour_rows);  // the colour rows alone
        EXPECT_EQ(u32(file, 46), 0u);
        EXPECT_EQ(u32(file, 50), 0u);
        EXPECT_EQ(u32(file, 54), c.colours_used);
        EXPECT_EQ(u32(file, 58), 0u);

        // Colour rows, then mask rows, both bottom row first.
        const std::size_t rows_at = 22 + c.description;
        EXPECT_EQ(Bytes(file.begin() + rows_at, file.begin() + rows_at + colour_rows),
                  rows_bottom_up(icon.colour));
        EXPECT_EQ(Bytes(file.begin() + rows_at + colour_rows, file.end()),
                  rows_bottom_up(icon.mask));

        // The prepared description says the same.
        const IconBitmapHeader header = prepare_icon_bitmap_header(&icon.colour);
        EXPECT_EQ(icon_description_size(header), c.description);
        EXPECT_EQ(header.height, c.height);
        EXPECT_EQ(header.size_image, colour_rows);
    }
}

TEST(IconWriterLayout, WorkedExampleAt32And4Bits) {
    const Bytes deep = encode(make_icon(32, 32, 32));
    // 4286 = 22 + 40 + 4096 colour bytes + 128 mask bytes.
    ASSERT_EQ(deep.size(), 4286u);
    EXPECT_EQ(Bytes(deep.begin() + 6, deep.begin() + 14), (Bytes{32, 32, 32, 0, 0, 0, 0, 0}));
    EXPECT_EQ(u32(deep, 14), 4264u);
    EXPECT_EQ(u32(deep, 22 + 8), 64u);     // biHeight
    EXPECT_EQ(u32(deep, 22 + 20), 4096u);  // biSizeImage

    const Bytes sixteen = encode(make_icon(32, 32, 4));
    // 766 = 22 + 104 (header and 16-entry table) + 512 + 128.
    ASSERT_EQ(sixteen.size(), 766u);
    EXPECT_EQ(u32(sixteen, 14), 744u);
    EXPECT_EQ(sixteen[8], 4);
    EXPECT_EQ(u32(sixteen, 22 + 20), 512u);
}

TEST(IconWriterLayout, ColourTableAndChannelMasksFollowTheHeader) {
    // Palette entries are written as blue, green, red, 0; entries missing
    // from a short table stay black.
    IconImage icon = make_icon(8, 8, 4, -1);
    // A 3-entry table: biClrUsed becomes 3 and only 12 bytes of table follow the header.
    icon.colour.palette().resize(3);
    icon.colour.palette()[2] = Rgbq{1, 2, 3, 0xEE};
    const Bytes file = encode(icon);
    EXPECT_EQ(u32(file, 22 + 32), 3u);  // biClrUsed: its own colour count
    // 22 + 40 for the headers, 12 for the table, then eight 4-byte colour rows (8 pixels at 4
    // bits) and eight 4-byte mask rows.
    ASSERT_EQ(file.size(), 22 + 40 + 12 + 4 * 8 + 4 * 8u);
    // Entry 2 sits at 62 + 8; its fourth byte 0xEE is written as 0.
    EXPECT_EQ(Bytes(file.begin() + 62 + 8, file.begin() + 62 + 12), (Bytes{1, 2, 3, 0}));
    // Entry 0's fourth byte is 0x5A in the bitmap and 0 in the file.
    EXPECT_EQ(file[62 + 3], 0);

    IconImage wide = make_icon(4, 4, 32);
    // Ten-bit masks on a 32-bit bitmap: compression becomes 3 and the three masks follow the
    // header at offsets 62, 66 and 70.
    wide.colour.set_masks({0x3FF00000, 0x000FFC00, 0x000003FF});
    const Bytes fields = encode(wide);
    EXPECT_EQ(u32(fields, 22 + 16), 3u);
    EXPECT_EQ(u32(fields, 62), 0x3FF00000u);
    EXPECT_EQ(u32(fields, 66), 0x000FFC00u);
    EXPECT_EQ(u32(fields, 70), 0x000003FFu);
}

TEST(IconWriterLayout, TopDownBitmapsAreWrittenBottomRowFirst) {
    const IconImage down = make_alpha_icon(5, 7, /*top_down=*/true);
    IconImage up = make_alpha_icon(5, 7, /*top_down=*/false);
    const Bytes a = encode(down);
    const Bytes b = encode(up);
    // Both orientations give identical files because rows are always stored bottom row first under
    // a positive height, here 2 x 7 = 14.
    EXPECT_EQ(a, b);
    EXPECT_EQ(u32(a, 22 + 8), 14u);  // a positive height: rows bottom row first
    EXPECT_EQ(a[7], 7);
}

TEST(IconWriterLayout, FourthBytesOfAnIconWithoutAlphaAreCleared) {
    IconImage icon = make_icon(4, 4, 32);
    // A stray fourth byte in a 32-bit icon that has no alpha.
    icon.colour.row(1)[4 * 2 + 3] = 0x80;
    const Bytes file = encode(icon);
    // Every fourth byte of the 64 colour bytes (4 rows of 16) must be 0 in the file.
    for (std::size_t i = 22 + 40 + 3; i < 22 + 40 + 64; i += 4)
        EXPECT_EQ(file[i], 0) << "at " << i;
    EXPECT_EQ(icon.colour.row(1)[4 * 2 + 3], 0x80);  // the icon itself is only read

    icon.alpha = true;
    // With alpha the byte is kept: file row 2 holds bitmap row 1 (rows go 3, 2, 1, 0), pixel 2
    // starts 8 bytes in, and +3 is its fourth byte.
    EXPECT_EQ(encode(icon)[22 + 40 + 2 * 16 + 8 + 3], 0x80);  // row 1 of 4, bottom first
}

TEST(IconWriterLayout, BitmapsCanBeEncodedDirectly) {
    const IconImage icon = make_icon(24, 24, 8);
    MemoryIconStream stream;
    // The encoded icon must follow these two bytes, leave them untouched, and match
    // EncodeIconToStream's output for the same bitmaps.
    stream.bytes = {0xAA, 0xBB};  // written at the stream's position
    EncodeIconBitmaps(stream, &icon.colour, &icon.mask);
    ASSERT_EQ(stream.bytes.size(), 2 + encode(icon).size());
    EXPECT_EQ(Bytes(stream.bytes.begin() + 2, stream.bytes.end()), encode(icon));
}

// ---------------------------------------------------------------------------
// Failures

TEST(IconWriterFailures, MissingIconsAndBitmapsWriteNothing) {
    // Each icon below breaks one precondition: no colour bitmap, no mask, a 4-bit mask, or a 16 x
    // 8 mask under 16 x 16 colour.
    const IconImage no_colour = [] {
        IconImage icon = make_icon(16, 16, 24);
        icon.colour = Bitmap();
        return icon;
    }();
    const IconImage no_mask = [] {
        IconImage icon = make_icon(16, 16, 24);
        icon.mask = Bitmap();
        return icon;
    }();
    const IconImage deep_mask = [] {
        IconImage icon = make_icon(16, 16, 24);
        icon.mask = Bitmap(16, 16, 4);
        return icon;
    }();
    const IconImage short_mask = [] {
        IconImage icon = make_icon(16, 16, 24);
        icon.mask = make_icon(16, 8, 1).mask;
        return icon;
    }();
    // A default IconImage gets the same text as a null pointer.
    const IconImage empty;
    struct Case {
        const char* name;
        const IconImage* icon;
        std::string error;
    } cases[] = {
        {"no icon", nullptr, kInvalidIcon},
        {"empty icon", &empty, kInvalidIcon},
        {"no colour bitmap", &no_colour, std::string(kBitmapNotValid)},
        {"no mask", &no_mask, std::string(kBitmapNotValid)},
        {"mask deeper than 1 bit", &deep_mask, std::string(kBitmapNotValid)},
        {"mask of another size", &short_mask, std::string(kBitmapNotValid)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryIconStream stream;
        EXPECT_EQ(failure_of([&] { EncodeIconToStream(stream, c.icon); }), c.error);
        // Validation must fail before anything reaches the stream.
        EXPECT_TRUE(stream.bytes.empty());
    }

    MemoryIconStream stream;
    // A null colour bitmap passed directly, or a null header source, fails with the bitmap text
    // too.
    EXPECT_EQ(failure_of([&] { EncodeIconBitmaps(stream, nullptr, &no_colour.mask); }),
              kBitmapNotValid);
    EXPECT_EQ(failure_of([&] { prepare_icon_bitmap_header(nullptr); }), kBitmapNotValid);
    EXPECT_TRUE(stream.bytes.empty());
}

// ---------------------------------------------------------------------------
// Saving

TEST(IconWriterSave, WritesTheEncodedIconAndReplacesAnOldFile) {
    testing::TempDir dir;
    // The old file is 10000 bytes, larger than the new icon, so the file compare also shows that
    // the old content is cut off and not merely overwritten at the start.
    const std::string path = dir.write("icon.ico", std::string(10000, 'x'));
    const IconImage icon = make_icon(32, 32, 32);
    SaveIconAsIcoFile(icon, path);
    EXPECT_EQ(files::read_file(path), encode(icon));
    // Only the target is left in the folder, so saving leaves no other file behind.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"icon.ico"});
}

TEST(IconWriterSave, AFailedSaveLeavesTheOldFileAndNoTemporaryFile) {
    testing::TempDir dir;
    const std::string path = dir.write("icon.ico", std::string("old"));
    IconImage no_colour = make_icon(16, 16, 24);
    no_colour.colour = Bitmap();
    struct Case {
        const char* name;
        const IconImage* icon;
        std::string error;
    } cases[] = {
        {"empty icon", nullptr, kInvalidIcon},
        {"no colour bitmap", &no_colour, std::string(kBitmapNotValid)},
    };
    // Each failure must keep the bytes "old" in place and leave no other entry in the folder.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failure_of([&] { SaveIconAsIcoFile(c.icon, path); }), c.error);
        EXPECT_EQ(files::read_file(path), (Bytes{'o', 'l', 'd'}));
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"icon.ico"});
    }
}

TEST(IconWriterSave, TheFileIsCreatedBeforeTheIconIsExamined) {
    testing::TempDir dir;
    // A path inside a folder that does not exist.
    const std::string missing = dir.file("no folder/icon.ico");
    const std::string expected =
        "Cannot create file \"" + missing + "\". " + system_error_text(ENOENT);
    // A target that cannot be created is reported even for an empty icon.
    EXPECT_EQ(failure_of([&] { SaveIconAsIcoFile(nullptr, missing); }), expected);
    EXPECT_EQ(failure_of([&] { SaveIconAsIcoFile(make_icon(8, 8, 24), missing); }), expected);
    // A directory as the target fails with EISDIR, named in the message in the same form.
    EXPECT_EQ(failure_of([&] { SaveIconAsIcoFile(make_icon(8, 8, 24), dir.path().string()); }),
              "Cannot create file \"" + dir.path().string() + "\". " + system_error_text(EISDIR));
    // None of the failed saves created anything in the folder.
    EXPECT_TRUE(dir.entries().empty());
}

TEST(IconWriterSave, RelativePathsAreNamedInFullInFailures) {
    // A relative folder name unlikely to exist; the message must name it joined to current_path.
    const std::string relative = "quillora-no-such-folder-7f3a/icon.ico";
    const std::string full = (std::filesystem::current_path() / relative).string();
    EXPECT_EQ(failure_of([&] { SaveIconAsIcoFile(make_icon(8, 8, 24), relative); }),
              "Cannot create file \"" + full + "\". " + system_error_text(ENOENT));
    // An empty path is quoted as empty, not expanded to the working folder.
    EXPECT_EQ(failure_of([&] { SaveIconAsIcoFile(make_icon(8, 8, 24), ""); }),
              "Cannot create file \"\". " + system_error_text(ENOENT));
}

// ---------------------------------------------------------------------------
// Read back by the program's own icon reader

Bitmap white(int width, int height, int depth) {
    // The shared starting bitmap that both the original icon and the read-back picture are drawn
    // on, so whole buffers can be compared.
    return create_screen_bitmap(width, height, depth);
}

TEST(IconWriterRoundTrip, TheSavedFileDrawsTheSamePicture) {
    IconImage stray_bytes = make_icon(32, 32, 32);
    // Non-zero fourth bytes on some pixels of an icon without alpha; the writer clears them, yet
    // both drawings must match because without alpha the mask decides what shows.
    for (int y = 0; y < 32; y += 3)
        stray_bytes.colour.row(y)[4 * y + 3] = 0x11;  // not alpha: the icon has none
    IconImage bit_fields = make_icon(32, 32, 16);
    bit_fields.colour.set_masks({0xF800, 0x07E0, 0x001F});
    struct Case {
        const char* name;
        IconImage icon;
    } cases[] = {
        {"32 bits without alpha", make_icon(32, 32, 32)},
        {"32 bits with alpha", make_alpha_icon(32, 32)},
        {"32 bits with alpha, stored top-down", make_alpha_icon(32, 32, true)},
        {"32 bits, stray fourth bytes", std::move(stray_bytes)},
        {"24 bits, 48 x 48", make_icon(48, 48, 24)},
        {"24 bits, odd size", make_icon(19, 13, 24)},
        {"16 bits 5-5-5", make_icon(32, 32, 16)},
        {"16 bits 5-6-5", std::move(bit_fields)},
        {"8 bits", make_icon(32, 32, 8)},
        {"8 bits, 16 colours", make_icon(32, 32, 8, 16)},
        {"4 bits", make_icon(32, 32, 4)},
        {"1 bit", make_icon(32, 32, 1)},
        {"256 x 256", make_alpha_icon(256, 256)},
    };
    testing::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same path for every case, so each save replaces the previous file.
        const std::string path = dir.file("round.ico");
        SaveIconAsIcoFile(c.icon, path);
        // Each file is read for a 32-bit and an 8-bit screen; both must keep the icon's alpha flag
        // and colour depth.
        for (int depth : {32, 8}) {
            SCOPED_TRACE(depth);
            IconPicture picture =
                IconPicture::read(path, display::Screen{depth, {c.icon.width(), c.icon.height()}});
            // The icon as it is drawn before saving (an icon without alpha
            // through its mask, whatever its fourth bytes hold).
            Bitmap expected = white(c.icon.width(), c.icon.height(), depth);
            // Expected: the icon drawn before saving. Actual: the picture read from the file,
            // drawn on an identical fresh bitmap.
            draw_icon(c.icon, expected);
            Bitmap actual = white(c.icon.width(), c.icon.height(), depth);
            picture.draw(actual);
            ASSERT_EQ(picture.width(), c.icon.width());
            ASSERT_EQ(picture.height(), c.icon.height());
            ASSERT_EQ(actual.bits_size(), expected.bits_size());
            EXPECT_EQ(Bytes(actual.bits(), actual.bits() + actual.bits_size()),
                      Bytes(expected.bits(), expected.bits() + expected.bits_size()));
            EXPECT_EQ(picture.image().alpha, c.icon.alpha);
            EXPECT_EQ(picture.image().colour.bpp(), c.icon.colour.bpp());
        }
    }
}

// ---------------------------------------------------------------------------
// Counting

TEST(IconWriterCount, CountsThroughTheSourceAndRaisesNothing) {
    testing::TempDir dir;
    const std::string exe = dir.write("three.exe", std::string("MZ"));
    // The source reads the file first, so a missing path throws inside the source; only three.exe
    // counts as 3.
    const IconCountSource three = [&](const std::string& path) {
        files::read_file(path);  // a missing file fails here
        return path == exe ? 3 : 0;
    };
    EXPECT_EQ(CountIconsInFile(exe, three), 3);
    EXPECT_EQ(CountIconsInFile(dir.write("none.exe", std::string("MZ")), three), 0);
    // The read failure inside the source becomes 0, not an exception.
    EXPECT_EQ(CountIconsInFile(dir.file("missing.exe"), three), 0);
    // Any exception from the source, here bad_alloc, gives 0.
    EXPECT_EQ(CountIconsInFile(exe, [](const std::string&) -> int { throw std::bad_alloc(); }), 0);
    // A negative count gives 0.
    EXPECT_EQ(CountIconsInFile(exe, [](const std::string&) { return -1; }), 0);
    // An empty source gives 0.
    EXPECT_EQ(CountIconsInFile(exe, IconCountSource{}), 0);
}

TEST(IconWriterCount, TheInstalledSourceCounts) {
    // The installed source is shared state, so it is cleared at the start and again at the end so
    // that other tests find none.
    set_icon_count_source({});
    EXPECT_EQ(CountIconsInFile("/any/file.exe"), 0);
    set_icon_count_source([](const std::string& path) { return path == "/a.exe" ? 2 : 0; });
    EXPECT_EQ(CountIconsInFile("/a.exe"), 2);
    EXPECT_EQ(CountIconsInFile("/b.exe"), 0);
    set_icon_count_source({});
    EXPECT_EQ(CountIconsInFile("/a.exe"), 0);
}

}  // namespace
}  // namespace quillora
