// The one way JPEG files are decoded, at full size or reduced: reading the
// header with the decoding parameters set, checking the memory, and reading
// the rows batch by batch into DecodedRows. Every call into the library is
// made as imaging/jpeg_library.h describes; between batches the caller's own
// code runs (and may fail) with the library state kept.
#pragma once

#include <cstdint>

#include "imaging/bitmap.h"
#include "imaging/colour_profile.h"
#include "imaging/jpeg_library.h"
#include "imaging/jpeg_rows.h"
#include "imaging/jpeg_scale.h"
#include "platform/display.h"

namespace quillora::jpeg_library {

enum class DecodeOutput {
    kBgr,        // 24 bits: blue, green, red
    kBgrx,       // 32 bits: blue, green, red, 0
    kQuantised,  // 8 bits, 236 colours or grey levels, Floyd-Steinberg dither
};

struct DecodeSettings {
    DecodeOutput output = DecodeOutput::kBgr;
    // Exact: accurate integer DCT, smooth upsampling and block smoothing at
    // full size. Otherwise fast: plain upsampling, no block smoothing, and
    // the picture reduced by the largest of 1/2, 1/4 and 1/8 that keeps it
    // at least `at_least` (as stored) on both sides.
    bool exact = true;
    display::Size at_least{0, 0};
};

// What the header says, with the settings applied.
struct HeaderFacts {
    int width = 0, height = 0;                // as stored
    int output_width = 0, output_height = 0;  // as decoded (reduced)
    int divisor = 1;
    bool grayscale = false, progressive = false;
    JpegInks inks = JpegInks::kRgb;
    // An APP14 "Adobe" segment: CMYK stored as 255 - ink.
    bool adobe = false;
    // What the library takes to decode into true colour and into 8 bits.
    std::uint64_t memory_true_colour = 0, memory_quantised = 0;
};

// Reads the header. Fails with "JPEG error #N" (the library's message code).
HeaderFacts read_header(const JpegSource& source, const DecodeSettings& settings);

// Fails with "Out of system resources" when a bitmap of `bitmap_bytes` and
// `library` bytes of the library's memory would pass kMaxPixelBytes.
void check_memory(std::uint64_t bitmap_bytes, std::uint64_t library);

// One decompression, started at construction and read batch by batch.
class Decoding {
  public:
    // Reads the header again and starts decompressing into rows of
    // `bitmap_bytes` in all. Fails as read_header does, with "JPEG error #16"
    // when the file has more than kMaxScans scans (`scans` is the count of a
    // file source, found beforehand; memory is counted here), with "Out of
    // system resources" as check_memory says, and with "JPEG error #N" when
    // the library's output size is not `expected` (the file changed).
    Decoding(const JpegSource& source, const DecodeSettings& settings, int scans,
             std::uint64_t bitmap_bytes, display::Size expected);

    // The palette of quantised output (up to 256 entries).
    const Rgbq* palette() const noexcept { return palette_; }
    int colours() const noexcept { return colours_; }

    // The first stored row the next batch reads, and whether all are read.
    int next_row() const noexcept { return static_cast<int>(d_.cinfo.output_scanline); }
    bool done() const noexcept { return d_.cinfo.output_scanline >= d_.cinfo.output_height; }

    // Reads the next batch of rows into place; returns how many were read.
    int read_batch(DecodedRows& rows);
    // Ends the decompression (reading what follows the last row).
    void finish();

  private:
    Decompressor d_;
    Rgbq palette_[256];
    int colours_ = 0;
};

}  // namespace quillora::jpeg_library
