/*
 * Draws the six-line step list and exposes it to assistive technology. Each line's text and tick
 * state live in lines_ and ticked_. tick() sets a flag, repaints at once, sends a NameChanged
 * event for that item and emits line_ticked. A factory, installed once per process, gives StepList
 * widgets a list interface. Its six item interfaces are registered lazily with Qt's accessibility
 * cache and read their text, state and rectangle back from the widget.
 */
#include "engine/step_list_qt.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QIcon>
#include <QPainter>
#include <QPointer>
#include <array>

namespace quillora {
namespace {

// A step for assistive technology: a list item read as the step's text, with
// "concluído" after it once the step is ticked.
class StepItemAccessible : public QAccessibleInterface {
  public:
    // Holds a QPointer so that, once the list widget is destroyed, the cached item reports itself
    // invalid and returns empty data.
    StepItemAccessible(StepList* list, int k) : list_(list), k_(k) {}

    bool isValid() const override { return !list_.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(list_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name || !list_)
            return QString();
        return list_->ticked(k_) ? list_->line(k_) + QString::fromUtf8(" concluído")
                                 : list_->line(k_);
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!list_)
            return QRect();
        // The line's band in list coordinates, from line_top and one text height, converted to
        // screen coordinates as the accessibility API expects.
        const QRect line(0, list_->line_top(k_), list_->width(), list_->fontMetrics().height());
        return QRect(list_->mapToGlobal(line.topLeft()), line.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.readOnly = true;
        state.checkable = true;
        state.checked = list_ && list_->ticked(k_);
        return state;
    }

  private:
    QPointer<StepList> list_;
    int k_;
};

// The step list itself: a list of its six steps.
class StepListAccessible : public QAccessibleWidget {
  public:
    explicit StepListAccessible(StepList* list) : QAccessibleWidget(list, QAccessible::List) {}
    // Removes the item interfaces this list registered; ids still 0 were never created.
    ~StepListAccessible() override {
        for (QAccessible::Id id : ids_) {
            if (id != 0)
                QAccessible::deleteAccessibleInterface(id);
        }
    }

    int childCount() const override { return StepList::kLines; }
    QAccessibleInterface* child(int k) const override {
        if (k < 0 || k >= StepList::kLines)
            return nullptr;
        // Items are registered on first request and the id is cached, so repeated queries return
        // the same interface instead of registering a new one each time.
        QAccessible::Id& id = ids_[static_cast<std::size_t>(k)];
        if (id == 0) {
            id = QAccessible::registerAccessibleInterface(
                new StepItemAccessible(static_cast<StepList*>(widget()), k));
        }
        return QAccessible::accessibleInterface(id);
    }
    int indexOfChild(const QAccessibleInterface* item) const override {
        for (int k = 0; k < StepList::kLines; ++k) {
            const QAccessible::Id id = ids_[static_cast<std::size_t>(k)];
            if (id != 0 && QAccessible::accessibleInterface(id) == item)
                return k;
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int k = 0; k < StepList::kLines; ++k) {
            // x and y are screen coordinates, matching the global rectangles the items report;
            // child(k) creates any item not yet registered.
            if (child(k)->rect().contains(x, y))
                return child(k);
        }
        return nullptr;
    }

  private:
    mutable std::array<QAccessible::Id, StepList::kLines> ids_{};
};

QAccessibleInterface* step_list_accessible(const QString& class_name, QObject* object) {
    // Only StepList gets this interface; returning nullptr lets Qt fall back to other factories
    // for every other class.
    if (class_name == QLatin1String(StepList::staticMetaObject.className()))
        return new StepListAccessible(static_cast<StepList*>(object));
    return nullptr;
}

}  // namespace

StepList::StepList(QWidget* parent)
    : QWidget(parent),
      lines_{QString::fromUtf8("Iniciando a Conversão ..."),
             QString::fromUtf8("Buscando o Tipo da Conversão ..."),
             QString::fromUtf8("Convertendo [nome]"),
             QString::fromUtf8("Convertendo ..."),
             QString::fromUtf8("Finalizando Conversão ..."),
             QString::fromUtf8("Conversão realizada com sucesso !")},
      ticked_(kLines, false) {
    QFont list_font(QStringLiteral("MS Sans Serif"));
    list_font.setPixelSize(13);
    setFont(list_font);
    // The static initialiser runs the lambda once per process, so only the first StepList installs
    // the factory.
    static const bool factory_installed = [] {
        QAccessible::installFactory(step_list_accessible);
        return true;
    }();
    (void)factory_installed;
    setAccessibleName(QString::fromUtf8("Etapas da Conversão"));
}

void StepList::set_line(int k, const QString& text) {
    lines_[k] = text;
    update();
}

void StepList::tick(int k) {
    ticked_.at(static_cast<std::size_t>(k)) = true;
    // repaint() paints before returning, so the tick shows without waiting for the event loop.
    repaint();
    // The event is built only while an accessibility client is active; list->child(k) registers
    // the item if it was not registered yet.
    if (QAccessible::isActive()) {
        if (QAccessibleInterface* list = QAccessible::queryAccessibleInterface(this)) {
            QAccessibleEvent changed(list->child(k), QAccessible::NameChanged);
            QAccessible::updateAccessibility(&changed);
        }
    }
    emit line_ticked(k);
}

void StepList::open_all() {
    ticked_.assign(kLines, false);
    update();
}

int StepList::line_top(int k) const {
    return 12 + k * (fontMetrics().height() + 12);
}

void StepList::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    static const QIcon open_glyph(QStringLiteral(":/passo_aberto.svg"));
    static const QIcon done_glyph(QStringLiteral(":/passo_feito.svg"));
    const int h = fontMetrics().height();
    const QColor text = palette().color(QPalette::WindowText);
    // The open step's triangle in the text colour, so that it reads on any
    // background as the text does.
    QPixmap open = open_glyph.pixmap(QSize(16, 16), devicePixelRatioF());
    {
        // SourceIn keeps the glyph's alpha and replaces its colour with the text colour; the inner
        // scope ends this painter before the pixmap is drawn.
        QPainter tint(&open);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(open.rect(), text);
    }
    painter.setPen(text);
    for (int k = 0; k < kLines; ++k) {
        const bool done = ticked_[static_cast<std::size_t>(k)];
        QFont f = font();
        f.setBold(done);
        painter.setFont(f);
        const int top = line_top(k);
        // The 16-pixel glyph is centred on its text line: with h of 16 it sits at the line top,
        // and with h of 20 it sits two pixels below.
        const QRect place(2, top + (h - 16) / 2, 16, 16);
        if (done)
            done_glyph.paint(&painter, place);
        else
            painter.drawPixmap(place, open);
        painter.drawText(QRect(24, top, width() - 24, h), Qt::AlignLeft | Qt::AlignVCenter,
                         lines_[k]);
    }
}

}  // namespace quillora
