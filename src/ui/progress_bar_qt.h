// The status bar's progress bar: solid blocks in a white-to-orange gradient,
// with a caption text centred on it instead of a percentage.
#pragma once

#include <QProgressBar>

class QLabel;
class QStatusBar;

namespace quillora {

class ProgressoBar : public QProgressBar {
    Q_OBJECT
  public:
    explicit ProgressoBar(QWidget* parent = nullptr);

    // Lays out a status bar 21 pixels high as the main window has it: a
    // 210-pixel panel holding the bar `progressobar`, then the program's
    // title in a sunken panel over the rest. Returns the bar.
    static ProgressoBar* in_status_bar(QStatusBar* bar);

    void set_caption(const QString& caption);
    QString caption() const { return caption_; }

    // The status bar's second panel shows `text` (the program's title when
    // empty) and assistive technology is told it at once.
    void set_status(const QString& text);

  signals:
    void caption_changed(const QString& caption);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString caption_;
    QLabel* status_ = nullptr;
};

}  // namespace quillora
