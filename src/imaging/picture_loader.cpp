/*
 * Chooses a picture reader from the file name's extension, compared without regard to ASCII case.
 * It throws Error for metafiles and for any extension it does not know.
 */
#include "imaging/picture_loader.h"

#include <algorithm>

#include "imaging/bmp.h"
#include "imaging/ico.h"
#include "imaging/jpeg.h"
#include "platform/error.h"

namespace quillora {

namespace {

// The text after the last "." of the file name, without the dot.
std::string extension_of(const std::string& path) {
    // Only a dot after the last '/' counts, so for "a.b/c" the extension is empty.
    std::size_t name = path.find_last_of('/');
    name = name == std::string::npos ? 0 : name + 1;
    std::size_t dot = path.rfind('.');
    return dot == std::string::npos || dot < name ? std::string() : path.substr(dot + 1);
}

}  // namespace

std::unique_ptr<Picture> load_picture(const std::string& path, const display::Screen& screen) {
    const std::string written = extension_of(path);
    std::string ext = written;
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) {
        // Only ASCII capitals are lowered; every other byte is kept as it is.
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    });
    if (ext == "bmp")
        return std::make_unique<BitmapPicture>(read_bmp(path));
    if (ext == "ico")
        return std::make_unique<IconPicture>(IconPicture::read(path, screen));
    if (ext == "jpg" || ext == "jpeg")
        return std::make_unique<JpegPicture>(JpegPicture::read(path, screen));
    if (ext == "wmf" || ext == "emf") {
        // The message uses the extension as written, keeping the user's case.
        throw Error("Metafile pictures (." + written + ") cannot be shown on this system");
    }
    throw Error("Unknown picture file extension (." + written + ")");
}

}  // namespace quillora
