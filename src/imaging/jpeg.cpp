#include "imaging/jpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <exception>
#include <memory>
#include <utility>

#include "imaging/jpeg_decode.h"
#include "imaging/jpeg_library.h"
#include "imaging/jpeg_metadata.h"
#include "imaging/jpeg_rows.h"
#include "platform/display.h"
#include "platform/error.h"
#include "platform/files.h"

// libjpeg is driven as imaging/jpeg_library.h describes.

namespace quillora {
namespace {

constexpr int kQuality = 90;
// The output buffer of the encoder and the file buffers of other pieces.
constexpr std::size_t kOutputBufferBytes = 256 * 1024;
using jpeg_library::DecodedRows;
using jpeg_library::DecodeOutput;
using jpeg_library::DecodeSettings;
using jpeg_library::ErrorManager;
using jpeg_library::init_errors;

// ---------------------------------------------------------------------------
// Encoding

// Where the compressed bytes go: a file through a buffer, or a growing
// vector. A failure to take them is kept and raised again once the library
// is done: no C++ exception passes through its frames.
struct Destination {
    jpeg_destination_mgr pub{};  // first, so the library's pointer converts back
    files::OutputFile* file = nullptr;
    std::vector<std::uint8_t>* bytes = nullptr;
    std::unique_ptr<JOCTET[]> buffer;
    std::exception_ptr failure;
};

void on_init_destination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
    dest->pub.next_output_byte = dest->buffer.get();
    dest->pub.free_in_buffer = kOutputBufferBytes;
}

// Hands the first `n` bytes of the buffer on; false when that failed.
bool take(Destination* dest, std::size_t n) noexcept {
    try {
        if (dest->file)
            dest->file->write(dest->buffer.get(), n);
        else
            dest->bytes->insert(dest->bytes->end(), dest->buffer.get(), dest->buffer.get() + n);
        return true;
    } catch (...) {
        dest->failure = std::current_exception();
        return false;
    }
}

boolean on_empty_output_buffer(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
    if (!take(dest, kOutputBufferBytes))
        ERREXIT(cinfo, JERR_FILE_WRITE);
    dest->pub.next_output_byte = dest->buffer.get();
    dest->pub.free_in_buffer = kOutputBufferBytes;
    return TRUE;
}

void on_term_destination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
    if (!take(dest, kOutputBufferBytes - dest->pub.free_in_buffer))
        ERREXIT(cinfo, JERR_FILE_WRITE);
}

// The library state of one compression, in the caller's frame (see
// Decompressor).
struct Compressor {
    jpeg_compress_struct cinfo{};
    ErrorManager errors{};
    Destination destination;

    Compressor() = default;
    ~Compressor() { jpeg_destroy_compress(&cinfo); }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;
};

// The layout of the rows handed to the library: as stored (32 and 24-bit
// bitmaps with the default masks), or converted to blue, green, red.
struct InputLayout {
    J_COLOR_SPACE space = JCS_EXT_BGR;
    int components = 3;
    bool direct = false;
};

InputLayout input_layout(int bpp, bool default_masks) noexcept {
    if (bpp == 32 && default_masks)
        return {JCS_EXT_BGRX, 4, true};
    if (bpp == 24 && default_masks)
        return {JCS_EXT_BGR, 3, true};
    return {};
}

// Each step calls setjmp and holds no object with a destructor; it returns 0
// or the library's message code, the library object destroyed on failure.

int start_encode(Compressor* c, int width, int height, const InputLayout* layout) noexcept {
    j_compress_ptr cinfo = &c->cinfo;
    init_errors(c->errors);
    cinfo->err = &c->errors.pub;
    if (setjmp(c->errors.jump)) {
        jpeg_destroy_compress(cinfo);
        return c->errors.pub.msg_code;
    }
    jpeg_create_compress(cinfo);
    c->destination.pub.init_destination = on_init_destination;
    c->destination.pub.empty_output_buffer = on_empty_output_buffer;
    c->destination.pub.term_destination = on_term_destination;
    cinfo->dest = &c->destination.pub;
    cinfo->image_width = static_cast<JDIMENSION>(width);
    cinfo->image_height = static_cast<JDIMENSION>(height);
    cinfo->input_components = 3;
    cinfo->in_color_space = JCS_RGB;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, kQuality, TRUE);
    cinfo->dct_method = JDCT_ISLOW;
    cinfo->optimize_coding = FALSE;
    // The same components in the order the rows hold them.
    cinfo->in_color_space = layout->space;
    cinfo->input_components = layout->components;
    jpeg_start_compress(cinfo, TRUE);
    return 0;
}

int write_rows(Compressor* c, JSAMPROW* rows, int count) noexcept {
    j_compress_ptr cinfo = &c->cinfo;
    if (setjmp(c->errors.jump)) {
        jpeg_destroy_compress(cinfo);
        return c->errors.pub.msg_code;
    }
    jpeg_write_scanlines(cinfo, rows, static_cast<JDIMENSION>(count));
    return 0;
}

int finish_encode(Compressor* c) noexcept {
    j_compress_ptr cinfo = &c->cinfo;
    if (setjmp(c->errors.jump)) {
        jpeg_destroy_compress(cinfo);
        return c->errors.pub.msg_code;
    }
    jpeg_finish_compress(cinfo);
    jpeg_destroy_compress(cinfo);
    return 0;
}

[[noreturn]] void fail_encode(const Compressor& c, int code,
                              SourcePlace where = SourcePlace::current()) {
    if (c.destination.failure)
        std::rethrow_exception(c.destination.failure);
    jpeg_library::fail(code, where);
}

// Compresses a picture of width x height whose rows `band(top, count)` gives
// a band at a time, top row first: it returns the bitmap holding rows top to
// top + count - 1 and the index of row `top` in it. Every bitmap it returns
// has the depth and masks of `layout`'s.
template <class Band>
void compress(Destination&& destination, int width, int height, const InputLayout& layout,
              Band&& band) {
    Compressor c;
    c.destination = std::move(destination);
    c.destination.buffer = std::make_unique<JOCTET[]>(kOutputBufferBytes);
    if (int code = start_encode(&c, width, height, &layout); code != 0)
        fail_encode(c, code);
    std::unique_ptr<std::uint8_t[]> converted;
    if (!layout.direct)
        converted =
            std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(width) * 3 * kBandRows);
    JSAMPROW rows[kBandRows];
    for (int top = 0; top < height; top += kBandRows) {
        const int count = std::min(kBandRows, height - top);
        const auto [bitmap, index] = band(top, count);
        for (int i = 0; i < count; ++i) {
            if (layout.direct) {
                rows[i] = const_cast<JSAMPROW>(bitmap->row(index + i));
            } else {
                rows[i] = converted.get() + static_cast<std::size_t>(i) * width * 3;
                row_to_bgr(*bitmap, index + i, rows[i]);
            }
        }
        if (int code = write_rows(&c, rows, count); code != 0)
            fail_encode(c, code);
    }
    if (int code = finish_encode(&c); code != 0)
        fail_encode(c, code);
}

void compress(Destination&& destination, const Bitmap& bitmap) {
    compress(std::move(destination), bitmap.width(), bitmap.height(),
             input_layout(bitmap.bpp(), bitmap.has_default_masks()), [&bitmap](int top, int) {
                 return std::pair{&bitmap, top};
             });
}

}  // namespace

// ---------------------------------------------------------------------------

JpegPicture::JpegPicture(std::vector<std::uint8_t> data, const display::Screen& screen)
    : data_(std::move(data)), palette_screen_(screen.palette()) {
    read_header();
}

JpegPicture JpegPicture::read(const std::string& path, const display::Screen& screen) {
    return JpegPicture(files::read_file(path), screen);
}

JpegPicture JpegPicture::open(const std::string& path, const display::Screen& screen) {
    JpegPicture picture(screen);
    picture.file_ = std::make_unique<files::InputFile>(path);
    picture.read_header();
    return picture;
}

void JpegPicture::read_header() {
    if (empty_file())
        return;
    const jpeg_library::JpegSource source{data_, file_.get()};
    const jpeg_library::HeaderFacts header = jpeg_library::read_header(source, DecodeSettings{});
    JpegMetadata metadata;
    if (file_) {
        // The segments before the first scan, read on their own.
        const jpeg_library::ScanCount count =
            jpeg_library::count_scans(*file_, jpeg_library::kMaxScans);
        scans_ = count.scans;
        std::vector<std::uint8_t> head(
            static_cast<std::size_t>(std::min(count.first_scan, kMaxHeadBytes)));
        head.resize(file_->read_at(0, head.data(), head.size()));
        metadata = read_jpeg_metadata(head);
    } else {
        metadata = read_jpeg_metadata(data_);
    }
    stored_width_ = header.width;
    stored_height_ = header.height;
    orientation_ = metadata.orientation;
    const bool swapped = swaps_sides(orientation_);
    width_ = swapped ? header.height : header.width;
    height_ = swapped ? header.width : header.height;
    grayscale_ = header.grayscale;
    progressive_ = header.progressive;
    inks_ = header.inks;
    adobe_ = header.adobe;
    profile_ = std::move(metadata.profile);
    memory_true_colour_ = header.memory_true_colour;
    memory_quantised_ = header.memory_quantised;
}

std::uint64_t JpegPicture::source_memory() const noexcept {
    if (!file_)
        return data_.size();
    // The buffers of the scan count and the library's source, and the profile.
    return 2 * jpeg_library::kFileBufferBytes + profile_.size();
}

bool JpegPicture::quantised() const noexcept {
    // The library quantises grey and RGB pixels; CMYK pictures are converted
    // by the program and drawn like any true-colour bitmap.
    return grayscale_ || (palette_screen_ && inks_ != JpegInks::kCmyk);
}

bool JpegPicture::decodes_straight_into(int width, int height, int bpp,
                                        bool default_masks) const noexcept {
    return !decoded_ && !empty_file() && !quantised() && width == width_ && height == height_ &&
           (bpp == 32 || bpp == 24) && default_masks;
}

std::uint64_t JpegPicture::draw_memory(int target_width, int target_height,
                                       int target_bpp) const noexcept {
    if (decoded_ || empty_file())
        return 0;
    const bool eight = quantised();
    const std::uint64_t decoding = (eight ? memory_quantised_ : memory_true_colour_) +
                                   DecodedRows::memory(stored_width_) +
                                   ColourConversion::memory(profile_);
    if (decodes_straight_into(target_width, target_height, target_bpp, true))
        return decoding;
    return Bitmap::bytes_for(width_, height_, eight ? 8 : 24) + decoding;
}

namespace {

// How a picture's rows become the pixels of a bitmap of `bpp` bits: the
// library's output, the bytes per pixel it writes, and the conversion of its
// pixels, or for 8 bits (quantised) of its palette.
struct RowPlan {
    RowPlan(JpegInks inks, bool adobe, const std::vector<std::uint8_t>& profile, int bpp)
        : settings{bpp == 8    ? DecodeOutput::kQuantised
                   : bpp == 32 ? DecodeOutput::kBgrx
                               : DecodeOutput::kBgr},
          in_bytes(bpp == 8                  ? 1
                   : inks == JpegInks::kCmyk ? 4
                                             : bpp / 8),
          colour(ColourConversion::make(inks, adobe, profile, bpp == 8 ? 4 : bpp / 8)) {}

    const ColourConversion* pixel_conversion() const noexcept {
        return settings.output == DecodeOutput::kQuantised ? nullptr : colour.get();
    }
    // The palette of quantised output, converted.
    std::vector<Rgbq> palette(const jpeg_library::Decoding& decoding) const {
        std::vector<Rgbq> entries(decoding.palette(), decoding.palette() + decoding.colours());
        if (colour) {
            auto* bytes = reinterpret_cast<std::uint8_t*>(entries.data());
            colour->convert(bytes, bytes, decoding.colours());
        }
        return entries;
    }

    DecodeSettings settings;
    int in_bytes;
    std::unique_ptr<ColourConversion> colour;
};

}  // namespace

void JpegPicture::decode_into(Bitmap& target, bool quantise) const {
    const RowPlan plan(inks_, adobe_, profile_, quantise ? 8 : target.bpp());
    DecodedRows rows(target, stored_width_, stored_height_, orientation_, plan.in_bytes,
                     plan.pixel_conversion());
    jpeg_library::Decoding decoding({data_, file_.get()}, plan.settings, scans_, target.bits_size(),
                                    {stored_width_, stored_height_});
    while (!decoding.done())
        decoding.read_batch(rows);
    decoding.finish();
    if (quantise)
        target.palette() = plan.palette(decoding);
}

const Bitmap& JpegPicture::decoded() {
    if (!decoded_) {
        const bool eight = quantised();
        // Refused before the bitmap is allocated; the decoder checks again.
        jpeg_library::check_memory(Bitmap::bytes_for(width_, height_, eight ? 8 : 24),
                                   eight ? memory_quantised_ : memory_true_colour_);
        // An empty file has no size; the library refuses it before any row.
        Bitmap bitmap = empty_file() ? Bitmap() : Bitmap(width_, height_, eight ? 8 : 24, true);
        decode_into(bitmap, eight);
        bitmap_ = std::move(bitmap);
        decoded_ = true;
    }
    return bitmap_;
}

void JpegPicture::draw(Bitmap& target) {
    if (decodes_straight_into(target.width(), target.height(), target.bpp(),
                              target.has_default_masks())) {
        decode_into(target, false);
        return;
    }
    quillora::draw(decoded(), target);
}

// ---------------------------------------------------------------------------
// Saving as BMP in bands

bool JpegPicture::saves_in_bands(int depth) const noexcept {
    depth = display::normalised_depth(depth);
    const bool colour_quantised = quantised() && !grayscale_;
    return !decoded_ && !empty_file() && depth >= 16 && !colour_quantised && orientation_ <= 4;
}

namespace {

// The depth a band is decoded at before it is drawn at the file's depth:
// grey pictures give 8 bits with their grey palette, others the file's depth
// (24 bits for a 16-bit file).
int band_depth(bool grey, int depth) noexcept {
    return grey ? 8 : depth == 32 ? 32 : 24;
}

static_assert(kBandRows == DecodedRows::kBatchRows, "a band is what one batch decodes");

}  // namespace

std::uint64_t JpegPicture::save_bmp_memory(int depth) const noexcept {
    depth = display::normalised_depth(depth);
    if (!saves_in_bands(depth)) {
        return Bitmap::bytes_for(width_, height_, depth) + draw_memory(width_, height_, depth) +
               kOutputBufferBytes;
    }
    const int decoded_depth = band_depth(grayscale_, depth);
    return (grayscale_ ? memory_quantised_ : memory_true_colour_) +
           DecodedRows::memory(stored_width_) + ColourConversion::memory(profile_) +
           Bitmap::bytes_for(width_, kBandRows, decoded_depth) +
           (decoded_depth == depth ? 0 : Bitmap::bytes_for(width_, kBandRows, depth));
}

void JpegPicture::save_bmp(const std::string& path, int depth, const std::string& source) {
    depth = display::normalised_depth(depth);
    if (!saves_in_bands(depth)) {
        // A picture that decodes straight into the bitmap covers every pixel
        // of it: the white background would only be painted over.
        Bitmap screen = decodes_straight_into(width_, height_, depth, true)
                            ? Bitmap(width_, height_, depth)
                            : create_screen_bitmap(width_, height_, depth);
        draw(screen);
        write_bmp(screen, path, source);
        return;
    }
    // The same pictures convert as when they were held whole.
    jpeg_library::check_memory(Bitmap::bytes_for(width_, height_, depth),
                               draw_memory(width_, height_, depth));
    // The rows are decoded as decoded() and draw() would decode them, into
    // a band of the depth decoded() or a straight decode gives, and drawn on
    // a band of the file's depth where that differs.
    const int decoded_depth = band_depth(grayscale_, depth);
    Bitmap band(width_, kBandRows, decoded_depth);
    Bitmap converted = decoded_depth == depth ? Bitmap() : Bitmap(width_, kBandRows, depth);
    const Bitmap& out = decoded_depth == depth ? band : converted;
    const RowPlan plan(inks_, adobe_, profile_, decoded_depth);
    DecodedRows rows(band, stored_width_, stored_height_, orientation_, plan.in_bytes,
                     plan.pixel_conversion());
    BmpBandWriter file(path, source, width_, height_, depth);
    jpeg_library::Decoding decoding({data_, file_.get()}, plan.settings, scans_,
                                    band.bits_size() + converted.bits_size(),
                                    {stored_width_, stored_height_});
    if (grayscale_)
        band.palette() = plan.palette(decoding);
    // Orientations 3 and 4 put the stored rows bottom to top.
    const bool upside_down = orientation_ == 3 || orientation_ == 4;
    while (!decoding.done()) {
        const int first = decoding.next_row();
        const int count = std::min(kBandRows, height_ - first);
        const int top = upside_down ? height_ - first - count : first;
        rows.retarget(band, top);
        if (decoding.read_batch(rows) != count)
            throw Error(std::string(kStreamReadError));
        if (&out != &band)
            quillora::draw(band, converted);
        file.write(top, count, out);
    }
    decoding.finish();
    file.commit();
}

std::uint64_t encode_jpeg_memory(int width) noexcept {
    if (width <= 0)
        return 0;
    // The library keeps a band of 16 rows of three components, twice over
    // (colour conversion and downsampling), plus its tables; a band of
    // converted rows and the output buffer.
    const std::uint64_t row = std::uint64_t{static_cast<unsigned>(width)} * 3;
    return row * kBandRows + row * 16 * 2 + kOutputBufferBytes + (std::uint64_t{1} << 20);
}

std::vector<std::uint8_t> encode_jpeg(const Bitmap& bitmap) {
    std::vector<std::uint8_t> bytes;
    if (bitmap.empty())
        return bytes;
    Destination destination;
    destination.bytes = &bytes;
    compress(std::move(destination), bitmap);
    return bytes;
}

void encode_jpeg(const Bitmap& bitmap, const std::string& path, const std::string& source) {
    files::OutputFile file(path, source);
    if (!bitmap.empty()) {
        Destination destination;
        destination.file = &file;
        compress(std::move(destination), bitmap);
    }
    file.commit();
}

std::uint64_t encode_jpeg_memory(const BmpFile& file) noexcept {
    const std::uint64_t pixels = file.reads_in_bands()
                                     ? Bitmap::bytes_for(file.width(), kBandRows, file.bpp())
                                     : file.pixel_bytes();
    return pixels + encode_jpeg_memory(file.width());
}

void encode_jpeg(BmpFile& file, const std::string& path, const std::string& source) {
    if (!file.reads_in_bands()) {
        encode_jpeg(file.read(), path, source);
        return;
    }
    // The same files convert as when they were read whole.
    jpeg_library::check_memory(file.pixel_bytes(), encode_jpeg_memory(file.width()));
    files::OutputFile out(path, source);
    Bitmap band = file.band(kBandRows);
    Destination destination;
    destination.file = &out;
    compress(std::move(destination), file.width(), file.height(),
             input_layout(band.bpp(), band.has_default_masks()), [&](int top, int count) {
                 file.read_band(top, count, band);
                 return std::pair{static_cast<const Bitmap*>(&band), 0};
             });
    out.commit();
}

}  // namespace quillora
