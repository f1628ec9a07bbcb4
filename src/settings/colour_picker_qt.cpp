/*
 * Builds the colour picker button and its drop-down, a panel inside a QMenu holding "Automático",
 * a grid of 40 Swatch buttons from kPalette and "Outras cores…". The entries are gathered in one
 * vector in reading order for PaletteKeys, whose index arithmetic relies on it: 0 is the automatic
 * entry, 1 to 40 the swatches and 41 the last entry. Every choice goes through choose(), which
 * closes the menu, stores the colour and emits colour_changed. Before each opening mark_current()
 * checks the entry for colour_, and the key filter then focuses it.
 */
#include "settings/colour_picker_qt.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <algorithm>
#include <array>
#include <vector>

#include "settings/colour_qt.h"
#include "ui/dialogs_qt.h"

namespace quillora {
namespace {

// Packs the channels as 0x00BBGGRR, red in the low byte: rgb(0xFF, 0x66, 0x00) is 0x0066FF.
constexpr settings::Colour rgb(unsigned red, unsigned green, unsigned blue) {
    return red | green << 8 | blue << 16;
}

// Each eight entries make one grid row, so this order is the on-screen order and the index in the
// names "cor_00" … "cor_39".
constexpr std::array<ColourPicker::PaletteEntry, 40> kPalette{{
    {rgb(0x00, 0x00, 0x00), "Preto"},
    {rgb(0x99, 0x33, 0x00), "Marrom"},
    {rgb(0x33, 0x33, 0x00), "Verde-oliva"},
    {rgb(0x00, 0x33, 0x00), "Verde-escuro"},
    {rgb(0x00, 0x33, 0x66), "Azul-petróleo escuro"},
    {rgb(0x00, 0x00, 0x80), "Azul-marinho"},
    {rgb(0x33, 0x33, 0x99), "Índigo"},
    {rgb(0x33, 0x33, 0x33), "Cinza 80%"},

    {rgb(0x80, 0x00, 0x00), "Vermelho-escuro"},
    {rgb(0xFF, 0x66, 0x00), "Laranja"},
    {rgb(0x80, 0x80, 0x00), "Amarelo-escuro"},
    {rgb(0x00, 0x80, 0x00), "Verde"},
    {rgb(0x00, 0x80, 0x80), "Azul-petróleo"},
    {rgb(0x00, 0x00, 0xFF), "Azul"},
    {rgb(0x66, 0x66, 0x99), "Azul-acinzentado"},
    {rgb(0x80, 0x80, 0x80), "Cinza 50%"},

    {rgb(0xFF, 0x00, 0x00), "Vermelho"},
    {rgb(0xFF, 0x99, 0x00), "Laranja-claro"},
    {rgb(0x99, 0xCC, 0x00), "Verde-limão"},
    {rgb(0x33, 0x99, 0x66), "Verde-mar"},
    {rgb(0x33, 0xCC, 0xCC), "Água"},
    {rgb(0x33, 0x66, 0xFF), "Azul-claro"},
    {rgb(0x80, 0x00, 0x80), "Violeta"},
    {rgb(0x99, 0x99, 0x99), "Cinza 40%"},

    {rgb(0xFF, 0x00, 0xFF), "Rosa"},
    {rgb(0xFF, 0xCC, 0x00), "Ouro"},
    {rgb(0xFF, 0xFF, 0x00), "Amarelo"},
    {rgb(0x00, 0xFF, 0x00), "Verde-brilhante"},
    {rgb(0x00, 0xFF, 0xFF), "Turquesa"},
    {rgb(0x00, 0xCC, 0xFF), "Azul-celeste"},
    {rgb(0x99, 0x33, 0x66), "Ameixa"},
    {rgb(0xC0, 0xC0, 0xC0), "Cinza 25%"},

    {rgb(0xFF, 0x99, 0xCC), "Rosa-claro"},
    {rgb(0xFF, 0xCC, 0x99), "Castanho-claro"},
    {rgb(0xFF, 0xFF, 0x99), "Amarelo-claro"},
    {rgb(0xCC, 0xFF, 0xCC), "Verde-claro"},
    {rgb(0xCC, 0xFF, 0xFF), "Turquesa-claro"},
    {rgb(0x99, 0xCC, 0xFF), "Azul-pálido"},
    {rgb(0xCC, 0x99, 0xFF), "Lavanda"},
    {rgb(0xFF, 0xFF, 0xFF), "Branco"},
}};

// Used by the grid layout (row i / 8, column i % 8) and by the Up and Down moves of PaletteKeys.
constexpr int kColumns = 8;

// One colour of the palette: a filled square, framed when it is the
// picker's colour.
class Swatch : public QToolButton {
  public:
    // Checkable so mark_current() can mark the current colour; the focus comes only by Tab or from
    // PaletteKeys, not from a click.
    Swatch(const QColor& colour, QWidget* parent) : QToolButton(parent), colour_(colour) {
        setFixedSize(18, 18);
        setCheckable(true);
        setAutoRaise(true);
        setFocusPolicy(Qt::TabFocus);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The square keeps a 3-pixel margin on every side for the frames; the -4 allows for
        // drawRect reaching one pixel past the right and bottom edges.
        const QRect box = rect().adjusted(3, 3, -4, -4);
        // The highlight frame marks the current colour and the one under the mouse; a focus frame
        // drawn next covers its outer ring.
        if (isChecked() || underMouse()) {
            painter.setPen(palette().color(QPalette::Highlight));
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
        }
        if (hasFocus()) {
            // The keyboard's place: a double frame in the text colour.
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
            painter.drawRect(rect().adjusted(1, 1, -2, -2));
        }
        painter.fillRect(box, colour_);
        painter.setPen(QColor(128, 128, 128));
        painter.drawRect(box);
    }

  private:
    QColor colour_;
};

// The text entries above and below the grid: flat, as wide as the column and reachable by Tab like
// the swatches.
QToolButton* text_entry(const QString& text, const char* name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::TabFocus);
    button->setCheckable(true);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

// The keyboard in the drop-down: the entries in reading order ("Automático",
// the 40 swatches row by row, "Outras cores…"). The arrow keys move the focus
// across the grid and on to the entries above and below it, Home and End go
// to the first and last entry, Enter and Space choose. The current colour's
// entry has the focus when the drop-down opens.
class PaletteKeys : public QObject {
  public:
    // Parented to the menu, so it is deleted with it; it watches the menu for Show and each entry
    // for key presses.
    PaletteKeys(QMenu* menu, std::vector<QToolButton*> entries)
        : QObject(menu), entries_(std::move(entries)) {
        menu->installEventFilter(this);
        for (QToolButton* entry : entries_)
            entry->installEventFilter(this);
    }

    // The entry `key` moves to from entry `at`.
    static int next(int at, int key) {
        // Here last is 41. Up from it goes to entry 33, the first swatch of the bottom row; Up
        // from the top row (entries 1 to 8) goes to the automatic entry. Down from entry 35 (35 +
        // 8 = 43, past 40) goes to the last entry, and Down from 0 to the first swatch. Left and
        // Right step in reading order and stop at the ends.
        const int last = kSwatches + 1;  // "Outras cores…"
        switch (key) {
            case Qt::Key_Left:
                return std::max(at - 1, 0);
            case Qt::Key_Right:
                return std::min(at + 1, last);
            case Qt::Key_Up:
                if (at == last)
                    return last - kColumns;
                return at > kColumns ? at - kColumns : 0;
            case Qt::Key_Down:
                if (at == 0)
                    return 1;
                return at + kColumns <= kSwatches ? at + kColumns : last;
            case Qt::Key_Home:
                return 0;
            case Qt::Key_End:
                return last;
            default:
                return at;
        }
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // QMenu emits aboutToShow before it is shown, so mark_current() has already run; when no
        // entry is checked, none is focused here.
        if (event->type() == QEvent::Show && qobject_cast<QMenu*>(watched)) {
            for (QToolButton* entry : entries_) {
                if (entry->isChecked()) {
                    entry->setFocus(Qt::PopupFocusReason);
                    break;
                }
            }
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        // Key presses on the menu itself are not in the list and pass through.
        const auto at = std::find(entries_.begin(), entries_.end(), watched);
        if (at == entries_.end())
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The click runs the same slot a mouse click would.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            (*at)->click();
            return true;
        }
        const int from = static_cast<int>(at - entries_.begin());
        const int to = next(from, key);
        // At an edge the move keys are still consumed so they reach neither the entry nor the
        // menu; any other key, such as Escape, goes on as usual.
        if (to == from)
            return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up ||
                   key == Qt::Key_Down || key == Qt::Key_Home || key == Qt::Key_End;
        entries_[static_cast<std::size_t>(to)]->setFocus(Qt::TabFocusReason);
        return true;
    }

  private:
    // Taken from the palette's size; the Up move from the last entry lands on the bottom row's
    // first swatch only while kColumns divides it.
    static constexpr int kSwatches = static_cast<int>(kPalette.size());
    std::vector<QToolButton*> entries_;
};

}  // namespace

std::span<const ColourPicker::PaletteEntry> ColourPicker::palette_colours() noexcept {
    return kPalette;
}

ColourPicker::ColourPicker(QWidget* parent) : QPushButton(parent), menu_(new QMenu(this)) {
    menu_->setObjectName("paleta");
    auto* panel = new QWidget(menu_);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(2);

    QToolButton* automatic = text_entry(automatic_text(), "automatico", panel);
    connect(automatic, &QToolButton::clicked, this, [this] { choose(settings::kColourDefault); });
    column->addWidget(automatic);
    std::vector<QToolButton*> entries{automatic};

    auto* grid = new QGridLayout;
    grid->setSpacing(1);
    for (int i = 0; i < static_cast<int>(kPalette.size()); ++i) {
        const PaletteEntry& entry = kPalette[static_cast<std::size_t>(i)];
        auto* swatch = new Swatch(settings::to_qcolor(entry.value, Qt::black), panel);
        // Two-digit names, such as "cor_07" for i = 7, which mark_current() reads back as indexes
        // into kPalette.
        swatch->setObjectName(QStringLiteral("cor_%1").arg(i, 2, 10, QLatin1Char('0')));
        const QString name =
            QString::fromUtf8(entry.name.data(), static_cast<int>(entry.name.size()));
        swatch->setToolTip(name);
        swatch->setAccessibleName(name);
        entries.push_back(swatch);
        connect(swatch, &QToolButton::clicked, this,
                [this, value = entry.value] { choose(value); });
        grid->addWidget(swatch, i / kColumns, i % kColumns);
    }
    column->addLayout(grid);

    QToolButton* other = text_entry(QString::fromUtf8("Outras cores…"), "outras_cores", panel);
    // Not checkable, so mark_current() skips it and it is never focused on opening.
    other->setCheckable(false);
    connect(other, &QToolButton::clicked, this, &ColourPicker::choose_other);
    column->addWidget(other);
    entries.push_back(other);
    // Comes after the last push_back, since PaletteKeys keeps the vector in this order.
    new PaletteKeys(menu_, std::move(entries));

    auto* holder = new QWidgetAction(menu_);
    holder->setDefaultWidget(panel);
    menu_->addAction(holder);
    // Refreshes the checked entries on each opening, as set_colour() does not touch them.
    connect(menu_, &QMenu::aboutToShow, this, &ColourPicker::mark_current);
    setMenu(menu_);
    set_colour(colour_);
}

QString ColourPicker::automatic_text() {
    return QString::fromUtf8("Automático");
}

void ColourPicker::set_colour(settings::Colour colour) {
    colour_ = colour;
    setToolTip(colour == settings::kColourDefault
                   ? automatic_text()
                   : QString::fromStdString(settings::colour_to_text(colour)));
    // Read with the picker's name: the colour's name where the palette has
    // one, its text otherwise.
    QString spoken = toolTip();
    // The palette name replaces the text only on an exact value match: kRed's tooltip is "clRed"
    // but it is read as "Vermelho".
    for (const PaletteEntry& entry : kPalette) {
        if (entry.value == colour)
            spoken = QString::fromUtf8(entry.name.data(), static_cast<int>(entry.name.size()));
    }
    setAccessibleDescription(spoken);
    update();
}

void ColourPicker::set_automatic_colour(const QColor& colour) {
    automatic_ = colour;
    update();
}

QColor ColourPicker::shown_colour() const {
    return settings::to_qcolor(colour_, automatic_, palette());
}

// Emits even when the colour equals the one already held.
void ColourPicker::choose(settings::Colour colour) {
    menu_->close();
    set_colour(colour);
    emit colour_changed(colour);
}

// The menu closes before the dialog opens, and the dialog starts from the colour drawn on the
// button; a cancelled dialog changes nothing.
void ColourPicker::choose_other() {
    menu_->close();
    if (auto chosen = dialogs().pick_colour(this, shown_colour()))
        choose(settings::from_qcolor(*chosen));
}

void ColourPicker::mark_current() {
    // Every tool button under the menu is visited; a colour matching no entry leaves them all
    // unchecked.
    for (auto* entry : menu_->findChildren<QToolButton*>()) {
        if (!entry->isCheckable())
            continue;
        const QString name = entry->objectName();
        bool current = false;
        if (name == QLatin1String("automatico")) {
            current = colour_ == settings::kColourDefault;
        } else if (name.startsWith(QLatin1String("cor_"))) {
            // The index follows the four-character prefix "cor_".
            current = kPalette[name.mid(4).toUInt()].value == colour_;
        }
        entry->setChecked(current);
    }
}

void ColourPicker::paintEvent(QPaintEvent* event) {
    // The button and its drop-down arrow as the style draws them, then the
    // colour over the caption's place.
    QPushButton::paintEvent(event);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The fill area is the content rectangle less the menu-arrow indicator and a 2-pixel gap, then
    // inset 2 pixels on each side.
    QRect box = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    const int arrow = style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, this);
    box.setRight(box.right() - arrow - 2);
    box.adjust(2, 2, -2, -2);
    QPainter painter(this);
    // A disabled picker shows the plain button colour with a Mid frame instead of its colour.
    painter.fillRect(box, isEnabled() ? shown_colour() : palette().color(QPalette::Button));
    painter.setPen(palette().color(isEnabled() ? QPalette::Text : QPalette::Mid));
    painter.drawRect(box.adjusted(0, 0, -1, -1));
}

}  // namespace quillora
