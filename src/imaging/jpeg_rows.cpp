/*
 * Sends the scanlines a JPEG decoder reads either straight into the shown bitmap or through a band
 * of kBatchRows rows. The constructor decides once which path is used, and sizes the band and the
 * conversion rows for it. read_batch then fills a batch, converts each row's colours in place or
 * into converted_, and on the band path hands the rows to OrientedRows for placing. retarget moves
 * both paths onto a new band of the shown picture by offsetting row numbers with first_row.
 */
#include "imaging/jpeg_rows.h"

#include <algorithm>

namespace quillora::jpeg_library {

// Grayscale has one ink, and CMYK and YCCK have four. Every other space, YCbCr and unknown ones
// included, counts as RGB.
JpegInks inks_of(j_decompress_ptr cinfo) noexcept {
    switch (cinfo->jpeg_color_space) {
        case JCS_GRAYSCALE:
            return JpegInks::kGrey;
        case JCS_CMYK:
        case JCS_YCCK:
            return JpegInks::kCmyk;
        default:
            return JpegInks::kRgb;
    }
}

DecodedRows::DecodedRows(Bitmap& target, int stored_width, int stored_height, int orientation,
                         int in_bytes, const ColourConversion* colour)
    : target_(&target),
      placed_(target, stored_width, stored_height, orientation),
      colour_(colour),
      width_(stored_width),
      in_bytes_(in_bytes),
      out_bytes_(target.bpp() / 8),
      // A conversion that changes the pixels' size needs a row of its own.
      direct_((orientation < 2 || orientation > 8) && in_bytes == out_bytes_) {
    // A negative width clamps to 0, so the buffers stay empty instead of wrapping to a huge size.
    const auto width = static_cast<std::size_t>(std::max(stored_width, 0));
    // The band holds the library's pixels; for example, width 1000 at 3 bytes gives 1000 * 3 * 16
    // = 48000 bytes.
    if (!direct_)
        band_.resize(width * static_cast<std::size_t>(in_bytes) * kBatchRows);
    // Only a size-changing conversion gets separate rows; a same-size one works in place on the
    // band or the target row.
    if (colour_ && in_bytes_ != out_bytes_)
        converted_.resize(width * static_cast<std::size_t>(out_bytes_) * kBatchRows);
}

// Assumes 4 bytes a pixel for both the band and the converted rows; for example, width 1000 gives
// 1000 * 4 * 16 * 2 = 128000 bytes.
std::uint64_t DecodedRows::memory(int stored_width) noexcept {
    // The band and its converted rows.
    const std::uint64_t row = std::uint64_t{static_cast<unsigned>(std::max(stored_width, 0))} * 4;
    return row * kBatchRows * 2;
}

// output_scanline counts the rows already read, so a picture 100 high with 96 rows read gives 4.
int DecodedRows::batch_rows(j_decompress_ptr cinfo) noexcept {
    return static_cast<int>(
        std::min<JDIMENSION>(kBatchRows, cinfo->output_height - cinfo->output_scanline));
}

// Both the direct path (through first_row_) and the placing path write into the new band from now
// on.
void DecodedRows::retarget(Bitmap& band, int first_row) noexcept {
    target_ = &band;
    first_row_ = first_row;
    placed_.retarget(band, first_row);
}

int DecodedRows::read_batch(j_decompress_ptr cinfo) noexcept {
    JSAMPROW rows[kBatchRows];
    const JDIMENSION first = cinfo->output_scanline;
    const auto count = static_cast<JDIMENSION>(batch_rows(cinfo));
    const std::size_t band_stride = static_cast<std::size_t>(width_) * in_bytes_;
    for (JDIMENSION i = 0; i < count; ++i) {
        // Direct rows are the target's rows shifted by first_row_; band rows are consecutive
        // slices of band_, each width * in_bytes long.
        rows[i] = direct_ ? target_->row(static_cast<int>(first + i) - first_row_)
                          : band_.data() + i * band_stride;
    }
    // The library hands out a row or two a call; the band is filled first,
    // so that a turned band is placed with whole runs of pixels.
    JDIMENSION got = 0;
    while (got < count) {
        // The library may return fewer rows than asked; a return of 0 stops the loop, and got then
        // stays below count.
        const JDIMENSION more = jpeg_read_scanlines(cinfo, rows + got, count - got);
        if (more == 0)
            break;
        got += more;
    }
    const std::size_t converted_stride = static_cast<std::size_t>(width_) * out_bytes_;
    const std::uint8_t* done[kBatchRows];
    for (JDIMENSION i = 0; i < got; ++i) {
        std::uint8_t* row = rows[i];
        // An empty converted_ means the conversion keeps the pixel size, so it runs in place.
        if (colour_ && converted_.empty()) {
            colour_->convert(row, row, width_);
        } else if (colour_) {
            // The converted pixels go to the matching row of converted_, and that row is the one
            // placed.
            colour_->convert(row, converted_.data() + i * converted_stride, width_);
            row = converted_.data() + i * converted_stride;
        } else if (out_bytes_ == 4) {
            // Without a conversion, 4-byte pixels still get their fourth byte cleared.
            clear_fourth_bytes(row, width_);
        }
        done[i] = row;
    }
    // Direct rows are already where they belong; band rows are placed by orientation from stored
    // row `first`.
    if (!direct_)
        placed_.put(static_cast<int>(first), done, static_cast<int>(got));
    return static_cast<int>(got);
}

}  // namespace quillora::jpeg_library
