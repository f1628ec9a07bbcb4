#include "imaging/jpeg_library.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/bytes.h"

namespace quillora::jpeg_library {
namespace {

constexpr std::uint8_t kStartOfImage = 0xD8;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::uint8_t kTemporary = 0x01;

bool restart_marker(std::uint8_t code) noexcept {
    return code >= 0xD0 && code <= 0xD7;
}

void on_progress(j_common_ptr cinfo) {
    if (cinfo->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans) {
        ERREXIT(cinfo, JERR_BAD_PROGRESSION);
    }
}

std::uint64_t round_up(std::uint64_t value, std::uint64_t multiple) noexcept {
    return multiple == 0 ? value : (value + multiple - 1) / multiple * multiple;
}

}  // namespace

namespace {

// The data counted from memory: all of it is one window.
class MemoryBytes {
  public:
    explicit MemoryBytes(std::span<const std::uint8_t> data) noexcept : data_(data) {}
    std::uint64_t size() const noexcept { return data_.size(); }
    // The byte at `at` (< size()) and how many follow it in one piece.
    std::pair<const std::uint8_t*, std::size_t> window(std::uint64_t at) const noexcept {
        return {data_.data() + at, data_.size() - static_cast<std::size_t>(at)};
    }

  private:
    std::span<const std::uint8_t> data_;
};

// The data counted from a file, through a buffer refilled where it is asked
// for.
class FileBytes {
  public:
    explicit FileBytes(const files::InputFile& file)
        : file_(file), buffer_(new std::uint8_t[kFileBufferBytes]) {}
    std::uint64_t size() const noexcept { return file_.size(); }
    std::pair<const std::uint8_t*, std::size_t> window(std::uint64_t at) {
        if (at < start_ || at >= start_ + length_) {
            start_ = at;
            length_ = file_.read_at(at, buffer_.get(), kFileBufferBytes);
            // The file shrank since it was opened.
            if (length_ == 0)
                throw Error(std::string(kStreamReadError));
        }
        const auto skip = static_cast<std::size_t>(at - start_);
        return {buffer_.get() + skip, length_ - skip};
    }

  private:
    const files::InputFile& file_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::uint64_t start_ = 0;
    std::size_t length_ = 0;
};

template <class Bytes>
ScanCount count_in(Bytes& data, int limit) {
    const std::uint64_t size = data.size();
    ScanCount count{0, size};
    auto u8 = [&data](std::uint64_t at) { return *data.window(at).first; };
    if (size < 2 || u8(0) != 0xFF || u8(1) != kStartOfImage)
        return count;
    std::uint64_t at = 2;
    for (;;) {
        // The next marker. Bytes before it (entropy-coded data, or garbage the
        // library skips with a warning) are passed over, and so are fill
        // bytes, stuffed zeros and restart markers.
        std::uint8_t marker = 0;
        while (at + 2 <= size) {
            if (u8(at) != 0xFF) {
                // Entropy-coded data is most of the file: find its next 0xFF
                // the fast way, among the bytes that have one after them.
                bool found = false;
                while (!found && at < size - 1) {
                    const auto [from, room] = data.window(at);
                    const auto n =
                        static_cast<std::size_t>(std::min<std::uint64_t>(room, size - 1 - at));
                    const void* next = std::memchr(from, 0xFF, n);
                    found = next != nullptr;
                    at += found ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(next) -
                                                           from)
                                : n;
                }
                if (!found)
                    return count;
                continue;
            }
            const std::uint8_t code = u8(at + 1);
            if (code == 0xFF) {
                ++at;
            } else if (code == 0x00 || restart_marker(code)) {
                at += 2;
            } else {
                marker = code;
                at += 2;
                break;
            }
        }
        if (marker == 0 || marker == kEndOfImage)
            return count;
        if (marker == kStartOfImage || marker == kTemporary)
            continue;  // markers without a length
        if (marker == kStartOfScan) {
            if (count.scans == 0)
                count.first_scan = at - 2;
            if (++count.scans > limit)
                return count;
        }
        if (at + 2 > size)
            return count;
        const std::uint64_t length = std::uint64_t{u8(at)} << 8 | u8(at + 1);
        if (length < 2)
            return count;  // the library refuses such a segment
        at += length;
    }
}

// The file source: the buffer is the library's own (freed with the object).
void on_init_source(j_decompress_ptr) {}

boolean on_fill_input_buffer(j_decompress_ptr cinfo) {
    auto* source = reinterpret_cast<FileSource*>(cinfo->src);
    std::size_t got = 0;
    try {
        got = source->file->read_at(source->offset, source->buffer, kFileBufferBytes);
    } catch (...) {
        source->failure = std::current_exception();
    }
    if (source->failure)
        ERREXIT(cinfo, JERR_FILE_READ);
    if (got == 0) {
        // As the library's own sources do at the end: a warning and an
        // end-of-image marker, so a cut-off file decodes as far as it goes.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        got = 2;
    }
    source->offset += got;
    source->pub.next_input_byte = source->buffer;
    source->pub.bytes_in_buffer = got;
    return TRUE;
}

void on_skip_input_data(j_decompress_ptr cinfo, long count) {
    auto* source = reinterpret_cast<FileSource*>(cinfo->src);
    if (count <= 0)
        return;
    const auto n = static_cast<std::uint64_t>(count);
    if (n <= source->pub.bytes_in_buffer) {
        source->pub.next_input_byte += n;
        source->pub.bytes_in_buffer -= n;
        return;
    }
    // Past the buffer: the next read starts where the skip ends (at the end
    // of the file at most, where the fill gives the end-of-image marker).
    source->offset = std::min(source->offset + (n - source->pub.bytes_in_buffer),
                              std::max(source->file->size(), source->offset));
    source->pub.bytes_in_buffer = 0;
    source->pub.next_input_byte = nullptr;
}

void on_term_source(j_decompress_ptr) {}

}  // namespace

int count_scans(std::span<const std::uint8_t> bytes, int limit) noexcept {
    MemoryBytes data(bytes);
    return count_in(data, limit).scans;
}

ScanCount count_scans(const files::InputFile& file, int limit) {
    FileBytes data(file);
    return count_in(data, limit);
}

void Decompressor::open(const JpegSource& source) {
    jpeg_create_decompress(&cinfo);
    limit_scans(&cinfo, scan_limit);
    if (source.file) {
        // As the library's memory source has it.
        if (source.file->size() == 0)
            ERREXIT(&cinfo, JERR_INPUT_EMPTY);
        file_source = FileSource{};
        file_source.file = source.file;
        file_source.buffer = static_cast<JOCTET*>((*cinfo.mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_PERMANENT, kFileBufferBytes));
        file_source.pub.init_source = on_init_source;
        file_source.pub.fill_input_buffer = on_fill_input_buffer;
        file_source.pub.skip_input_data = on_skip_input_data;
        file_source.pub.resync_to_restart = jpeg_resync_to_restart;
        file_source.pub.term_source = on_term_source;
        cinfo.src = &file_source.pub;
    } else {
        jpeg_mem_src(&cinfo, source.data.data(), static_cast<unsigned long>(source.data.size()));
    }
    jpeg_read_header(&cinfo, TRUE);
}

void limit_scans(j_decompress_ptr cinfo, ScanLimit& limit) noexcept {
    limit.pub.progress_monitor = on_progress;
    cinfo->progress = &limit.pub;
}

std::uint64_t library_memory(j_decompress_ptr cinfo) noexcept {
    jpeg_calc_output_dimensions(cinfo);
    // Tables, the managers and other small pieces.
    std::uint64_t bytes = std::uint64_t{1} << 20;
    const bool whole_coefficients = jpeg_has_multiple_scans(cinfo) || cinfo->buffered_image;
    for (int ci = 0; ci < cinfo->num_components; ++ci) {
        const jpeg_component_info& c = cinfo->comp_info[ci];
        const std::uint64_t blocks_wide = round_up(c.width_in_blocks, c.h_samp_factor);
        const std::uint64_t blocks_high = round_up(c.height_in_blocks, c.v_samp_factor);
        if (whole_coefficients)
            bytes += blocks_wide * blocks_high * sizeof(JBLOCK);
        // Coefficient and sample rows of a few block rows at a time, with the
        // context rows of upsampling and block smoothing.
        const std::uint64_t band = std::uint64_t{static_cast<unsigned>(c.v_samp_factor)} * 5;
        bytes += blocks_wide * band * (sizeof(JBLOCK) + DCTSIZE2 * 2);
    }
    // Upsampled and colour-converted rows.
    bytes += std::uint64_t{cinfo->output_width} *
             static_cast<unsigned>(cinfo->out_color_components) *
             static_cast<unsigned>(cinfo->max_v_samp_factor) * DCTSIZE * 4;
    if (cinfo->quantize_colors && cinfo->two_pass_quantize && cinfo->out_color_components > 1) {
        // The whole picture is kept for the second pass, with the histogram
        // and the dithering errors.
        bytes += std::uint64_t{cinfo->output_width} * cinfo->output_height *
                     static_cast<unsigned>(cinfo->out_color_components) +
                 (std::uint64_t{1} << 17) + std::uint64_t{cinfo->output_width + 2} * 3 * 2;
    }
    return bytes;
}

void limit_memory(j_decompress_ptr cinfo, std::uint64_t bitmap_bytes) {
    if (!fits_memory(bitmap_bytes, library_memory(cinfo))) {
        cinfo->err->msg_code = kOutOfMemoryCode;
        (*cinfo->err->error_exit)(reinterpret_cast<j_common_ptr>(cinfo));
    }
    cinfo->mem->max_memory_to_use = static_cast<long>(kMaxPixelBytes - bitmap_bytes);
}

}  // namespace quillora::jpeg_library
