#include "engine/converters.h"

#include "imaging/bitmap.h"
#include "imaging/bmp.h"
#include "imaging/ico.h"
#include "imaging/jpeg.h"
#include "platform/display.h"
#include "platform/files.h"

namespace quillora {

namespace {

// Buffers of the writers and other small pieces of one conversion.
constexpr std::uint64_t kWorkingBytes = std::uint64_t{1} << 20;

// The icon drawn on a white bitmap of the size the icon reports before it is
// drawn (the system icon size), with what drawing and `encoding` will hold
// taken from the budget first.
Bitmap draw_icon_file(const std::string& source, const display::Screen& screen,
                      MemoryBudget& budget, MemoryBudget::Lease& lease, bool encoding) {
    IconPicture icon = IconPicture::read(source, screen);
    const int depth = screen.depth;
    lease = budget.acquire(icon.data().size() + kWorkingBytes +
                           Bitmap::bytes_for(icon.width(), icon.height(), depth) +
                           icon.draw_memory() + (encoding ? encode_jpeg_memory(icon.width()) : 0));
    Bitmap drawn = create_screen_bitmap(icon.width(), icon.height(), depth);
    icon.draw(drawn);
    return drawn;
}

}  // namespace

ConvertResult convert_bmp_to_jpeg(const std::string& source, const std::string& stem,
                                  const display::Screen& screen, MemoryBudget& budget) {
    if (files::missing(source))
        return ConvertResult::Skipped;
    files::InputFile in(source);
    BmpFile file(in);
    MemoryBudget::Lease lease = budget.acquire(kWorkingBytes + encode_jpeg_memory(file));
    encode_jpeg(file, stem + ".jpg", source);
    return ConvertResult::Converted;
}

ConvertResult convert_jpeg_to_bmp(const std::string& source, const std::string& stem,
                                  const display::Screen& screen, MemoryBudget& budget) {
    if (files::missing(source))
        return ConvertResult::Skipped;
    // Read from the file as it is decoded, never loaded whole.
    JpegPicture jpeg = JpegPicture::open(source, screen);
    const int depth = screen.depth;
    MemoryBudget::Lease lease =
        budget.acquire(jpeg.source_memory() + kWorkingBytes + jpeg.save_bmp_memory(depth));
    jpeg.save_bmp(stem + ".bmp", depth, source);
    return ConvertResult::Converted;
}

ConvertResult convert_ico_to_bmp(const std::string& source, const std::string& stem,
                                 const display::Screen& screen, MemoryBudget& budget) {
    MemoryBudget::Lease lease;
    write_bmp(draw_icon_file(source, screen, budget, lease, false), stem + ".bmp", source);
    return ConvertResult::Converted;
}

ConvertResult convert_ico_to_jpeg(const std::string& source, const std::string& stem,
                                  const display::Screen& screen, MemoryBudget& budget) {
    // The drawn bitmap goes to the encoder straight from memory.
    MemoryBudget::Lease lease;
    encode_jpeg(draw_icon_file(source, screen, budget, lease, true), stem + ".jpg", source);
    return ConvertResult::Converted;
}

ConvertResult convert_file(Mode mode, const std::string& source, const std::string& stem,
                           const display::Screen& screen, MemoryBudget& budget) {
    switch (mode) {
        case Mode::BmpToJpeg:
            return convert_bmp_to_jpeg(source, stem, screen, budget);
        case Mode::JpegToBmp:
            return convert_jpeg_to_bmp(source, stem, screen, budget);
        case Mode::IcoToBmp:
            return convert_ico_to_bmp(source, stem, screen, budget);
        case Mode::IcoToJpeg:
            break;
    }
    return convert_ico_to_jpeg(source, stem, screen, budget);
}

}  // namespace quillora
