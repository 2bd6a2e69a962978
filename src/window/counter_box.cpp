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
        // No wrapping and no eliding: a long value is cut off at the right edge.
        painter.drawText(QRect(inside.left(), top, QWIDGETSIZE_MAX, line_height),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
                         line);
        top += line_height;
    }
}

}  // namespace rebarcut
