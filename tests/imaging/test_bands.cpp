// Conversions in bands write the same bytes as converting the picture held
// whole: JPEG files saved as BMP at every screen depth, BMP files encoded as
// JPEG, over the fixtures, turned and colour-managed pictures and the BMP
// suite.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/bitmap.h"
#include "imaging/bmp.h"
#include "imaging/jpeg.h"
#include "platform/display.h"
#include "support/fixtures.h"
#include "support/jpeg_files.h"
#include "support/temp_dir.h"

namespace quillora {
namespace {

using testing::Bytes;

std::string data_file(const std::string& name) {
    return std::string(QUILLORA_TEST_DATA) + "/" + name;
}

// A picture of several bands whose height is no multiple of a band.
Bytes tall_photo() {
    return encode_jpeg(testing::pattern_bitmap(37, 3 * kBandRows + 5, 24, 7));
}

TEST(Bands, JpegSavedAsBmpInBandsIsTheFileOfThePictureHeldWhole) {
    testing::TempDir dir;
    const Bytes photo = tall_photo();
    const Bytes adobe_rgb = testing::read_bytes(data_file("icc/compatibleWithAdobeRGB1998.icc"));
    std::vector<std::pair<std::string, Bytes>> pictures;
    for (const char* name : {"baseline_odd.jpg", "cmyk.jpg", "gray.jpg", "gray_progressive.jpg",
                             "odd444.jpg", "progressive.jpg"}) {
        pictures.emplace_back(name, testing::read_bytes(data_file(name)));
    }
    for (int orientation = 1; orientation <= 8; ++orientation) {
        pictures.emplace_back("turned " + std::to_string(orientation),
                              testing::with_orientation(photo, orientation));
    }
    pictures.emplace_back("Adobe RGB, mirrored",
                          testing::with_orientation(testing::with_profile(photo, adobe_rgb), 2));
    pictures.emplace_back(
        "grey, upside down",
        testing::with_orientation(testing::read_bytes(data_file("gray_progressive.jpg")), 4));
    pictures.emplace_back(
        "YCCK with Adobe inversion, turned half",
        testing::with_orientation(testing::cmyk_jpeg(
                                      29, 40,
                                      [](int x, int y) {
                                          return std::array<std::uint8_t, 4>{
                                              static_cast<std::uint8_t>(x * 8),
                                              static_cast<std::uint8_t>(y * 6), 40,
                                              static_cast<std::uint8_t>((x + y) * 3)};
                                      },
                                      true, true),
                                  3));

    for (const int depth : {32, 24, 16, 8}) {
        const auto screen = display::Screen::of_depth(depth);
        for (const auto& [what, bytes] : pictures) {
            const std::string source = dir.write("source.jpg", bytes);
            JpegPicture whole(bytes, screen);
            Bitmap bitmap = create_screen_bitmap(whole.width(), whole.height(), depth);
            whole.draw(bitmap);

            JpegPicture opened = JpegPicture::open(source, screen);
            // Turned by a quarter, or drawn on 8 bits, a picture is held whole.
            EXPECT_EQ(opened.saves_in_bands(depth), opened.orientation() <= 4 && depth != 8)
                << what << " at " << depth;
            opened.save_bmp(dir.file("out.bmp"), depth, source);
            EXPECT_EQ(testing::read_bytes(dir.file("out.bmp")), encode_bmp(bitmap))
                << what << " at " << depth;
        }
    }
}

TEST(Bands, BmpEncodedInBandsIsTheJpegOfTheBitmapReadWhole) {
    testing::TempDir dir;
    std::vector<std::string> sources;
    for (const char* folder : {"g", "q", "b"}) {
        for (const auto& entry :
             std::filesystem::directory_iterator(data_file(std::string("bmpsuite/") + folder))) {
            sources.push_back(entry.path().string());
        }
    }
    // Files cut inside their pixels, bottom-up and top-down, and a tall one
    // (23 pixels of 3 bytes: rows of 72 bytes).
    const Bytes tall = encode_bmp(testing::pattern_bitmap(23, 3 * kBandRows + 3, 24, 3));
    sources.push_back(dir.write("tall.bmp", tall));
    sources.push_back(dir.write("cut.bmp", Bytes(tall.begin(), tall.end() - 700)));
    // An image-size field that claims fewer bytes than the rows: the rest is 0.
    Bytes short_size = tall;
    const std::uint32_t five_rows = 5 * 72;
    std::memcpy(short_size.data() + 34, &five_rows, 4);
    sources.push_back(dir.write("short_size.bmp", short_size));
    Bitmap top_down = testing::pattern_bitmap(23, 2 * kBandRows + 9, 32, 5);
    Bytes top_down_file = encode_bmp(top_down);
    // Height -41: the same rows read top row first.
    const std::int32_t negative = -top_down.height();
    std::memcpy(top_down_file.data() + 22, &negative, 4);
    sources.push_back(
        dir.write("topdown_cut.bmp", Bytes(top_down_file.begin(), top_down_file.end() - 1000)));

    int banded = 0;
    for (const std::string& source : sources) {
        Bytes expected;
        try {
            expected = encode_jpeg(read_bmp(source));
        } catch (const Error&) {
            continue;  // refused files are refused the same way before any band
        }
        files::InputFile in(source);
        BmpFile file(in);
        banded += file.reads_in_bands() ? 1 : 0;
        encode_jpeg(file, dir.file("out.jpg"), source);
        EXPECT_EQ(testing::read_bytes(dir.file("out.jpg")), expected) << source;
    }
    EXPECT_GT(banded, 60);
}

}  // namespace
}  // namespace quillora
