// The full-size preview: a modal window showing a picture at its own size.
#pragma once

#include <QDialog>
#include <QSize>
#include <memory>
#include <string>

namespace quillora {

// Builds the preview window for the picture at `path` (loaded by its
// extension; fails as the loader does), sized to the picture but never
// larger than the screen's available area (a larger picture scrolls), centred
// on that area with its title bar on the screen, and captioned with the file
// name. The caller shows it modally.
std::unique_ptr<QDialog> make_preview(const std::string& path);

// The client size of the preview of a `picture` when the window can be at
// most `largest`: the picture's size, or `largest` on a side the picture
// exceeds, a side gaining `scroll_bar` pixels for the bar across it.
QSize fitted_size(const QSize& picture, const QSize& largest, int scroll_bar);

}  // namespace quillora
