#include "window/counter_box.h"

#include <QPainter>

#include "runtime/print_form.h"

namespace rebarcut {

namespace {

// Lines beyond the first lie below the visible part; keep a few so print stays honest, not all.
constexpr qsizetype kept_lines = 4;

}  // namespace

CounterBox::CounterBox(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
}

void CounterBox::clear() {
    if (lines_.isEmpty()) return;
    lines_.clear();
    update();
}

void CounterBox::print(Value v) {
    if (lines_.size() == kept_lines) return;
    lines_.append(QString::fromStdString(print_form(v)));
    if (lines_.size() == 1) update();
}

void CounterBox::show_value(Value v) {
    const QString text = QString::fromStdString(print_form(v));
    if (lines_.size() == 1 && lines_.front() == text) return;  // nothing on screen would change
    lines_ = QStringList{text};
    update();
}

// The font that shows text whole within width: the box's own, or for a long value only, the
// same face made smaller until it fits. A value cut off could read as another number
// (1.43152870391194E+17 cut after "E-" looks like a negative exponent).
QFont CounterBox::font_fitting(const QString& text, int width) const {
    QFont fitted = font();
    if (QFontMetricsF(fitted).horizontalAdvance(text) <= width) return fitted;
    qreal size = fitted.pointSizeF() > 0 ? fitted.pointSizeF() : 9.0;
    // Hinting makes widths step, not scale; shrink a little at a time until it fits.
    for (int i = 0; i < 200 && size > 1.0; ++i) {
        size *= 0.97;
        fitted.setPointSizeF(size);
        if (QFontMetricsF(fitted).horizontalAdvance(text) <= width) break;
    }
    return fitted;
}

void CounterBox::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect inside = contentsRect();
    painter.setClipRect(inside);
    painter.setPen(palette().color(QPalette::WindowText));
    const int line_height = fontMetrics().lineSpacing();
    int top = inside.top();
    for (const QString& line : lines_) {
        if (top >= inside.bottom()) break;
        // No wrapping and no eliding: a long value gets a smaller font, at the same place.
        painter.setFont(font_fitting(line, inside.width()));
        painter.drawText(QRect(inside.left(), top, QWIDGETSIZE_MAX, line_height),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
                         line);
        top += line_height;
    }
}

}  // namespace rebarcut
