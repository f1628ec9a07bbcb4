/*
 * Drives libjpeg decompression through small noexcept step functions: each installs the error
 * manager, calls setjmp, makes its library calls and returns 0 or the library's message code, and
 * the public functions raise the failure only after the step has returned. read_header opens the
 * data once, records its facts, measures the library's memory for quantised and for true-colour
 * output, and destroys the object. A Decoding keeps its Decompressor across calls: construction
 * opens and starts, read_batch reads rows, finish ends and destroys. set_output is shared, so
 * measuring and decoding use the same parameters.
 */
#include "imaging/jpeg_decode.h"

#include <algorithm>
#include <string>

#include "platform/error.h"

namespace quillora::jpeg_library {
namespace {

constexpr int kPaletteColours = 236;

// The decoding parameters for the output the job wants. CMYK files (CMYK or
// YCCK) give their inks, which the program converts itself.
void set_output(j_decompress_ptr cinfo, const DecodeSettings& settings, DecodeOutput output) {
    cinfo->scale_num = 1;
    // A reduced decode needs the stored size, so the divisor is chosen from image_width and
    // image_height after the header is read.
    cinfo->scale_denom = settings.exact
                             ? 1
                             : static_cast<unsigned>(jpeg_scale_divisor(
                                   static_cast<int>(cinfo->image_width),
                                   static_cast<int>(cinfo->image_height), settings.at_least));
    cinfo->dct_method = JDCT_ISLOW;
    cinfo->do_fancy_upsampling = settings.exact ? TRUE : FALSE;
    cinfo->do_block_smoothing = settings.exact ? TRUE : FALSE;
    cinfo->quantize_colors = FALSE;
    switch (output) {
        case DecodeOutput::kBgr:
            cinfo->out_color_space = JCS_EXT_BGR;
            break;
        case DecodeOutput::kBgrx:
            cinfo->out_color_space = JCS_EXT_BGRX;
            break;
        case DecodeOutput::kQuantised:
            // Grey files stay grey, so their palette holds grey levels; RGB goes through the
            // two-pass colour quantiser.
            cinfo->out_color_space =
                cinfo->jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
            cinfo->quantize_colors = TRUE;
            cinfo->desired_number_of_colors = kPaletteColours;
            cinfo->dither_mode = JDITHER_FS;
            cinfo->two_pass_quantize = TRUE;  // used for colour; grey is one pass
            break;
    }
    // Applied after the switch, so it wins over any requested output: a CMYK or YCCK file asked
    // for kQuantised still gives unquantised inks, and start_step then copies no palette.
    if (inks_of(cinfo) == JpegInks::kCmyk) {
        cinfo->out_color_space = JCS_CMYK;
        cinfo->quantize_colors = FALSE;
    }
}

// Each function below calls setjmp and holds no object with a destructor;
// it returns 0 or the library's message code, and leaves the library object
// destroyed on failure.

int header_step(Decompressor* d, const JpegSource* source, const DecodeSettings* settings,
                HeaderFacts* facts) noexcept {
    j_decompress_ptr cinfo = &d->cinfo;
    d->prepare();
    // A library error longjmps here with a nonzero value; destroying the object now makes the
    // Decompressor's own destructor do nothing more.
    if (setjmp(d->errors.jump)) {
        jpeg_destroy_decompress(cinfo);
        return d->errors.pub.msg_code;
    }
    d->open(*source);
    facts->width = static_cast<int>(cinfo->image_width);
    facts->height = static_cast<int>(cinfo->image_height);
    facts->grayscale = cinfo->jpeg_color_space == JCS_GRAYSCALE;
    facts->inks = inks_of(cinfo);
    facts->adobe = cinfo->saw_Adobe_marker != FALSE;
    facts->progressive = jpeg_has_multiple_scans(cinfo) != FALSE;
    // kBgrx is set last, so the divisor and output size recorded below come from true-colour
    // settings; library_memory recomputes the output dimensions each time.
    set_output(cinfo, *settings, DecodeOutput::kQuantised);
    facts->memory_quantised = library_memory(cinfo);
    set_output(cinfo, *settings, DecodeOutput::kBgrx);
    facts->memory_true_colour = library_memory(cinfo);
    facts->divisor = static_cast<int>(cinfo->scale_denom);
    facts->output_width = static_cast<int>(cinfo->output_width);
    facts->output_height = static_cast<int>(cinfo->output_height);
    jpeg_destroy_decompress(cinfo);
    return 0;
}

struct StartJob {
    const JpegSource* source;
    const DecodeSettings* settings;
    int scans;
    std::uint64_t bitmap_bytes;
    display::Size expected;
    Rgbq* palette;
    int* colours;
};

int start_step(Decompressor* d, const StartJob* job) noexcept {
    j_decompress_ptr cinfo = &d->cinfo;
    d->prepare();
    if (setjmp(d->errors.jump)) {
        jpeg_destroy_decompress(cinfo);
        return d->errors.pub.msg_code;
    }
    d->open(*job->source);
    // Checked before jpeg_start_decompress, whose first pass over a multi-scan file would visit
    // every block once per scan.
    d->refuse_scan_bombs(*job->source, job->scans);
    set_output(cinfo, *job->settings, job->settings->output);
    // Placed before jpeg_start_decompress, so an oversized decode fails before the library
    // allocates its buffers.
    limit_memory(cinfo, job->bitmap_bytes);
    jpeg_start_decompress(cinfo);
    // The caller sized the rows from the same header.
    if (cinfo->output_width != static_cast<JDIMENSION>(job->expected.width) ||
        cinfo->output_height != static_cast<JDIMENSION>(job->expected.height)) {
        // Leaving through the error exit gives "JPEG error #N" with the library's code for an
        // unimplemented feature and destroys the object, like any library error.
        ERREXIT(cinfo, JERR_NOTIMPL);
    }
    if (cinfo->quantize_colors) {
        *job->colours = std::min(cinfo->actual_number_of_colors, 256);
        // Grey quantised output has a single colormap row, so green and blue repeat red.
        const bool grey = cinfo->out_color_components == 1;
        for (int i = 0; i < *job->colours; ++i) {
            Rgbq& entry = job->palette[i];
            entry.red = cinfo->colormap[0][i];
            entry.green = grey ? entry.red : cinfo->colormap[1][i];
            entry.blue = grey ? entry.red : cinfo->colormap[2][i];
            entry.reserved = 0;
        }
    }
    return 0;
}

int batch_step(Decompressor* d, DecodedRows* rows, int* got) noexcept {
    j_decompress_ptr cinfo = &d->cinfo;
    if (setjmp(d->errors.jump)) {
        jpeg_destroy_decompress(cinfo);
        return d->errors.pub.msg_code;
    }
    *got = rows->read_batch(cinfo);
    return 0;
}

int finish_step(Decompressor* d) noexcept {
    j_decompress_ptr cinfo = &d->cinfo;
    if (setjmp(d->errors.jump)) {
        jpeg_destroy_decompress(cinfo);
        return d->errors.pub.msg_code;
    }
    jpeg_finish_decompress(cinfo);
    // Destroyed here after finishing; the Decompressor's destructor later destroys it a second
    // time, which does nothing.
    jpeg_destroy_decompress(cinfo);
    return 0;
}

// Raises a failed step's message, or the file read that caused it.
[[noreturn]] void fail_step(const Decompressor& d, int code,
                            SourcePlace where = SourcePlace::current()) {
    // A failed file read is raised as its own exception rather than as the library's file-read
    // code, which the fill callback reported only to get out of the library.
    d.rethrow_source_failure();
    fail(code, where);
}

}  // namespace

HeaderFacts read_header(const JpegSource& source, const DecodeSettings& settings) {
    HeaderFacts facts;
    Decompressor d;
    if (int code = header_step(&d, &source, &settings, &facts); code != 0)
        fail_step(d, code);
    return facts;
}

void check_memory(std::uint64_t bitmap_bytes, std::uint64_t library) {
    // Lets callers refuse a decode by its header facts before a Decoding is constructed.
    if (!fits_memory(bitmap_bytes, library))
        throw Error(std::string(kOutOfResources));
}

Decoding::Decoding(const JpegSource& source, const DecodeSettings& settings, int scans,
                   std::uint64_t bitmap_bytes, display::Size expected) {
    const StartJob job{&source, &settings, scans, bitmap_bytes, expected, palette_, &colours_};
    if (int code = start_step(&d_, &job); code != 0)
        fail_step(d_, code);
}

int Decoding::read_batch(DecodedRows& rows) {
    int got = 0;
    if (int code = batch_step(&d_, &rows, &got); code != 0)
        fail_step(d_, code);
    return got;
}

void Decoding::finish() {
    if (int code = finish_step(&d_); code != 0)
        fail_step(d_, code);
}

}  // namespace quillora::jpeg_library
