// The plainest fast program doing the converter's work, as a yardstick for
// bench/compare.sh: no checks beyond what libjpeg-turbo does, no temporary
// files, one file at a time.
//
//   plain_convert jpg-bmp OUTDIR FILE...  decode each JPEG straight into the
//       rows of a 32-bit bottom-up BMP buffer and write it with one write()
//   plain_convert bmp-jpg OUTDIR FILE...  read each 24-bit bottom-up BMP whole
//       and encode it (quality 90, baseline) straight from its rows
//   plain_convert jpg-bmp-banded OUTDIR FILE...  the same as jpg-bmp in bands
//       of 32 rows: the JPEG read through the library's stdio source, each
//       band written at its place in the file (pwrite) while it is in cache
//   plain_convert bmp-jpg-banded OUTDIR FILE...  24 or 32-bit bottom-up BMPs
//       read in bands of 32 rows from the end (pread), the JPEG written
//       through the library's stdio destination
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "plain_jpeg.h"

namespace {

// Reads a whole file sized by fstat, looping because read() may return fewer bytes than asked. A
// failed open or fstat gives an empty vector. A read that stops early leaves only the bytes read.
std::vector<unsigned char> slurp(const char* path) {
    std::vector<unsigned char> data;
    const int fd = ::open(path, O_RDONLY);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return data;
    data.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::read(fd, data.data() + done, data.size() - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    data.resize(done);
    return data;
}

// Writes the buffer with a single write() call. It succeeds only if that call wrote all n bytes
// and close() succeeds too.
bool spill(const std::string& path, const unsigned char* data, std::size_t n) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, data, n) == static_cast<ssize_t>(n);
    return ::close(fd) == 0 && ok;
}

// Builds OUTDIR/name with the folders and the last extension dropped: out "o" and "pics/a.tar.jpg"
// give "o/a.tar". With no slash, npos + 1 wraps to 0, so the whole name is kept. With no dot,
// substr(0, npos) keeps the whole name.
std::string stem(const std::string& out, const char* path) {
    std::string name = path;
    name = name.substr(name.find_last_of('/') + 1);
    return out + "/" + name.substr(0, name.find_last_of('.'));
}

// Decodes straight into the finished BMP buffer. Each scanline, counted from the top, is stored at
// the matching row counted from the bottom, so the picture never needs a separate flip.
bool jpeg_to_bmp(const std::string& out, const char* path) {
    const std::vector<unsigned char> jpeg = slurp(path);
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, jpeg.data(), jpeg.size());
    jpeg_read_header(&d, TRUE);
    // BGRX gives four bytes per pixel in BMP byte order, so the stride w * 4 is already a multiple
    // of 4 and rows carry no padding.
    d.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&d);
    const std::size_t w = d.output_width, h = d.output_height, stride = w * 4;
    std::vector<unsigned char> file(54 + stride * h);
    bmp32_header(file.data(), w, h);
    while (d.output_scanline < h) {
        // For h = 3, scanline 0 goes to file row 2, the last row stored after the 54-byte header.
        JSAMPROW row = file.data() + 54 + stride * (h - 1 - d.output_scanline);
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return spill(stem(out, path) + ".bmp", file.data(), file.size());
}

// Reads a 24-bit BMP whole and feeds its rows, from the file's end backwards, to an encoder
// writing into a buffer that jpeg_mem_dest allocates.
bool bmp_to_jpeg(const std::string& out, const char* path) {
    const std::vector<unsigned char> bmp = slurp(path);
    if (bmp.size() < 54)
        return false;
    auto get32 = [&](std::size_t at) {
        return std::uint32_t{bmp[at]} | std::uint32_t{bmp[at + 1]} << 8 |
               std::uint32_t{bmp[at + 2]} << 16 | std::uint32_t{bmp[at + 3]} << 24;
    };
    // Little-endian header fields: offset 10 is where the pixels start, 18 the width, 22 the
    // height. Byte 28 is the low byte of the bits per pixel.
    const std::size_t offset = get32(10), w = get32(18), h = get32(22);
    // Rows are padded to 4 bytes: w = 5 needs 15 bytes, and the stride rounds up to 16.
    const std::size_t stride = (w * 3 + 3) & ~std::size_t{3};
    if (bmp[28] != 24 || offset + stride * h > bmp.size())
        return false;
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* encoded = nullptr;
    unsigned long encoded_size = 0;
    jpeg_mem_dest(&c, &encoded, &encoded_size);
    start_quality_90(c, w, h, 3, JCS_EXT_BGR);
    while (c.next_scanline < h) {
        // JSAMPROW is a non-const pointer; the encoder only reads the row.
        JSAMPROW row =
            const_cast<unsigned char*>(bmp.data() + offset + stride * (h - 1 - c.next_scanline));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    const bool ok = spill(stem(out, path) + ".jpg", encoded, encoded_size);
    // The encoded buffer is released with free() after the compressor is destroyed, once it has
    // been written out.
    jpeg_destroy_compress(&c);
    std::free(encoded);
    return ok;
}

constexpr int kBand = 32;

bool jpeg_to_bmp_banded(const std::string& out, const char* path) {
    std::FILE* in = std::fopen(path, "rb");
    if (!in)
        return false;
    const int fd = ::open((stem(out, path) + ".bmp").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        std::fclose(in);
        return false;
    }
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_stdio_src(&d, in);
    jpeg_read_header(&d, TRUE);
    d.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&d);
    const std::size_t w = d.output_width, h = d.output_height, stride = w * 4;
    unsigned char header[54];
    bmp32_header(header, w, h);
    // Every write uses pwrite at an explicit offset, so the header and each band land in place
    // regardless of the order they are written in.
    bool ok = ::pwrite(fd, header, sizeof header, 0) == sizeof header;
    std::vector<unsigned char> band(stride * kBand);
    while (ok && d.output_scanline < h) {
        // Rows top to bottom, stored bottom-up in the band as in the file.
        const std::size_t first = d.output_scanline;
        const std::size_t count = std::min<std::size_t>(kBand, h - first);
        while (d.output_scanline < first + count) {
            // Inside the band, scanline `first` takes the band's last row: with count 32, it goes
            // to index 31 and scanline first + 31 to index 0.
            JSAMPROW row = band.data() + stride * (first + count - 1 - d.output_scanline);
            jpeg_read_scanlines(&d, &row, 1);
        }
        const std::size_t bytes = stride * count;
        // The band is written where its bottom row belongs. For h = 100, first = 96 and count = 4,
        // that is offset 54, the start of the pixel data.
        ok = ::pwrite(fd, band.data(), bytes,
                      static_cast<off_t>(54 + stride * (h - first - count))) ==
             static_cast<ssize_t>(bytes);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    std::fclose(in);
    return ::close(fd) == 0 && ok;
}

bool bmp_to_jpeg_banded(const std::string& out, const char* path) {
    const int fd = ::open(path, O_RDONLY);
    unsigned char header[54];
    if (fd < 0 || ::pread(fd, header, sizeof header, 0) != sizeof header) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    auto get32 = [&](std::size_t at) {
        return std::uint32_t{header[at]} | std::uint32_t{header[at + 1]} << 8 |
               std::uint32_t{header[at + 2]} << 16 | std::uint32_t{header[at + 3]} << 24;
    };
    const std::size_t offset = get32(10), w = get32(18), h = get32(22), bpp = header[28];
    // The same rounding works for both depths: w = 5 at 24 bits gives 16, and at 32 bits gives
    // exactly 20.
    const std::size_t stride = (w * (bpp / 8) + 3) & ~std::size_t{3};
    std::FILE* file = std::fopen((stem(out, path) + ".jpg").c_str(), "wb");
    if ((bpp != 24 && bpp != 32) || !file) {
        ::close(fd);
        if (file)
            std::fclose(file);
        return false;
    }
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, file);
    // The component count equals bytes per pixel. For 32-bit files, BGRX makes the encoder skip
    // the fourth byte.
    start_quality_90(c, w, h, static_cast<int>(bpp / 8), bpp == 32 ? JCS_EXT_BGRX : JCS_EXT_BGR);
    std::vector<unsigned char> band(stride * kBand);
    bool ok = true;
    while (ok && c.next_scanline < h) {
        // The band's rows lie bottom-up in the file, just below the rows done.
        const std::size_t first = c.next_scanline;
        const std::size_t count = std::min<std::size_t>(kBand, h - first);
        const std::size_t bytes = stride * count;
        // With h = 100 and offset 54, the first band (first 0, count 32) is read from file rows 68
        // to 99, which hold the picture's top 32 rows.
        ok = ::pread(fd, band.data(), bytes,
                     static_cast<off_t>(offset + stride * (h - first - count))) ==
             static_cast<ssize_t>(bytes);
        for (std::size_t i = 0; ok && i < count; ++i) {
            // Rows come back from the file bottom-up, so the band is fed from its last row to its
            // first.
            JSAMPROW row = band.data() + stride * (count - 1 - i);
            jpeg_write_scanlines(&c, &row, 1);
        }
    }
    // The file is finished only when every row was read and written. Otherwise destroying the
    // compressor alone abandons it.
    if (ok)
        jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    ::close(fd);
    return std::fclose(file) == 0 && ok;
}

}  // namespace

// The first argument picks one converter by name. Each file after OUTDIR is converted on its own.
int main(int argc, char** argv) {
    using Convert = bool (*)(const std::string&, const char*);
    const struct {
        const char* name;
        Convert convert;
    } modes[] = {{"jpg-bmp", jpeg_to_bmp},
                 {"bmp-jpg", bmp_to_jpeg},
                 {"jpg-bmp-banded", jpeg_to_bmp_banded},
                 {"bmp-jpg-banded", bmp_to_jpeg_banded}};
    Convert convert = nullptr;
    for (const auto& mode : modes) {
        // argc >= 3 makes sure OUTDIR exists in argv[2]. A mode and folder with no files converts
        // nothing and exits 0.
        if (argc >= 3 && std::strcmp(argv[1], mode.name) == 0)
            convert = mode.convert;
    }
    if (!convert) {
        std::fprintf(stderr,
                     "usage: plain_convert jpg-bmp|bmp-jpg|jpg-bmp-banded|bmp-jpg-banded "
                     "OUTDIR FILE...\n");
        return 2;
    }
    int failed = 0;
    // One file's failure is reported and the loop goes on, so the exit status is 1 when at least
    // one file failed.
    for (int i = 3; i < argc; ++i) {
        if (!convert(argv[2], argv[i])) {
            std::fprintf(stderr, "plain_convert: %s failed\n", argv[i]);
            failed = 1;
        }
    }
    return failed;
}
