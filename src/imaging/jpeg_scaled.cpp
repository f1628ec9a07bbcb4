#include "imaging/jpeg_scaled.h"

#include "imaging/jpeg_decode.h"
#include "imaging/jpeg_metadata.h"
#include "imaging/orientation.h"

namespace quillora {

Bitmap decode_jpeg_scaled(std::span<const std::uint8_t> data, display::Size at_least) {
    using namespace jpeg_library;
    const JpegMetadata metadata = read_jpeg_metadata(data);
    const bool swapped = swaps_sides(metadata.orientation);
    DecodeSettings settings;
    settings.output = DecodeOutput::kBgrx;
    settings.exact = false;
    // The least size wanted, as stored.
    settings.at_least = swapped ? display::Size{at_least.height, at_least.width} : at_least;
    const JpegSource source{data, nullptr};
    const HeaderFacts header = read_header(source, settings);
    // Refused before the bitmap is allocated (a reduced progressive picture
    // still needs the coefficients of every block); the decoder checks again.
    const int width = header.output_width, height = header.output_height;
    const std::uint64_t bitmap_bytes = Bitmap::bytes_for(width, height, 32);
    check_memory(bitmap_bytes, header.memory_true_colour);
    Bitmap bitmap(swapped ? height : width, swapped ? width : height, 32, true);
    const auto colour = ColourConversion::make(header.inks, header.adobe, metadata.profile, 4);
    DecodedRows rows(bitmap, width, height, metadata.orientation, 4, colour.get());
    Decoding decoding(source, settings, 0, bitmap_bytes, {width, height});
    while (!decoding.done())
        decoding.read_batch(rows);
    decoding.finish();
    return bitmap;
}

}  // namespace quillora
