#include "filelist/preview_qt.h"

#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QStyle>
#include <algorithm>

#include "engine/paths.h"
#include "filelist/picture_image_qt.h"
#include "imaging/picture_loader.h"
#include "platform/display_qt.h"
#include "ui/centre_qt.h"

namespace quillora {

QSize fitted_size(const QSize& picture, const QSize& largest, int scroll_bar) {
    QSize size = picture.boundedTo(largest);
    // A scroll bar across one side takes room from the other; the second
    // round sees a bar that the first one's made necessary.
    for (int round = 0; round < 2; ++round) {
        if (picture.width() > size.width())
            size.setHeight(std::min(picture.height() + scroll_bar, largest.height()));
        if (picture.height() > size.height())
            size.setWidth(std::min(picture.width() + scroll_bar, largest.width()));
    }
    return size;
}

std::unique_ptr<QDialog> make_preview(const std::string& path) {
    // Load first: a picture that cannot be read gives no window at all.
    std::unique_ptr<Picture> picture = load_picture(path, display::primary_screen());
    QImage image = picture_to_image(*picture);
    picture.reset();

    auto window = std::make_unique<QDialog>();
    window->setObjectName("preview");
    // A fixed dialog border with only the close button.
    window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // The picture at its own size; scroll bars only where it is larger than
    // the window can be on the screen.
    auto* area = new QScrollArea(window.get());
    area->setObjectName("rolagem");
    area->setFrameShape(QFrame::NoFrame);
    area->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* shown = new QLabel;
    shown->setObjectName("imagem");
    const QSize picture_size = image.size();
    // The pixmap takes the image's pixels over where it can.
    shown->setPixmap(QPixmap::fromImage(std::move(image)));
    shown->setFixedSize(picture_size);
    area->setWidget(shown);
    const QSize size = fitted_size(picture_size, largest_client_size(),
                                   area->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    area->setGeometry(QRect(QPoint(0, 0), size));
    window->setFixedSize(size);
    const std::string_view name = paths::file_name(path);
    window->setWindowTitle(QString::fromLocal8Bit(name.data(), static_cast<int>(name.size())));
    centre_within_screen(*window);
    return window;
}

}  // namespace quillora
