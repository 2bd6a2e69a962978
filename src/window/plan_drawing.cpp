#include "window/plan_drawing.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <cmath>

namespace rebarcut {

namespace {

constexpr int margin = 8;
// The report's colours, so that screen and paper look alike.
const QColor piece_fill(0xcf, 0xe2, 0xf3);
const QColor kerf_fill(0x33, 0x33, 0x33);
const QColor hatch_line(0x77, 0x77, 0x77);
const QColor leader_line(0x55, 0x55, 0x55);

QString text_of(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString length(const Plan& plan, Units units) {
    return QString::fromStdString(plain_decimal(units, plan.decimals));
}

void paint_bar(QPainter& p, const BarDrawing& d, double top) {
    p.save();
    p.translate(margin, top);
    const QRectF bar(d.bar_x, d.bar_y, d.bar_width, d.bar_height);
    for (const BarSegment& s : d.segments) {
        const QRectF r(s.x, d.bar_y, s.width, d.bar_height);
        switch (s.kind) {
            case SegmentKind::piece:
                p.fillRect(r, piece_fill);
                break;
            case SegmentKind::kerf:
                p.fillRect(r, kerf_fill);
                break;
            case SegmentKind::remnant: {
                p.fillRect(r, Qt::white);
                p.save();
                p.setClipRect(r);
                p.setPen(QPen(hatch_line, 1.2));
                // Lines at 45 degrees every 6 units, as the report's hatch.
                for (double x = r.left() - r.height(); x < r.right(); x += 6.0)
                    p.drawLine(QPointF(x, r.bottom()), QPointF(x + r.height(), r.top()));
                p.restore();
                break;
            }
        }
    }
    p.setPen(QPen(Qt::black, 1.2));
    for (double x : d.cuts) p.drawLine(QPointF(x, d.cut_top), QPointF(x, d.cut_bottom));
    p.setPen(QPen(Qt::black, 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(bar);
    p.setPen(QPen(leader_line, 0.8));
    for (const BarLabel& l : d.labels)
        if (l.place == LabelPlace::below)
            p.drawLine(QPointF(l.leader_x, bar.bottom()), QPointF(l.leader_x, l.y + 2));
    p.setPen(Qt::black);
    for (const BarLabel& l : d.labels) {
        const QRectF box(l.x, l.y, l.width, l.height);
        // A label over cut lines or the hatching stands on a plain patch, as in the report.
        const bool inside = l.place == LabelPlace::inside;
        const bool on_remnant = inside && d.segments[l.first_segment].kind == SegmentKind::remnant;
        if (on_remnant || (inside && l.first_segment != l.last_segment))
            p.fillRect(box.adjusted(-2, 1, 2, -1), on_remnant ? QColor(Qt::white) : piece_fill);
        const QString text = text_of(l.text);
        if (l.vertical) {
            // Upwards through its box: turned a quarter left about the box's centre.
            p.save();
            p.translate(box.center());
            p.rotate(-90);
            const QRectF turned(-box.height() / 2 - 4, -box.width() / 2, box.height() + 8,
                                box.width());
            p.drawText(turned, Qt::AlignCenter | Qt::TextDontClip, text);
            p.restore();
            continue;
        }
        const Qt::Alignment align =
            l.place == LabelPlace::count ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter;
        // The box was measured to hold the text; never let a rounding wrap or clip it.
        p.drawText(box.adjusted(-4, 0, 4, 0), align | Qt::TextDontClip, text);
    }
    p.restore();
}

}  // namespace

PlanDrawing::PlanDrawing(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PlanDrawing"));
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    heading_font_ = font();
    heading_font_.setBold(true);
    label_font_ = font();
}

void PlanDrawing::set_plan(std::optional<Plan> plan) {
    plan_ = std::move(plan);
    laid_out_width_ = -1;
    lay_out();
    update();
}

QSize PlanDrawing::sizeHint() const { return {640, std::max(height_, 40)}; }

void PlanDrawing::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (event->size().width() != laid_out_width_) lay_out();
}

void PlanDrawing::lay_out() {
    items_.clear();
    laid_out_width_ = width();
    double y = margin;
    if (plan_) {
        const Plan& plan = *plan_;
        const QFontMetricsF labels(label_font_, this);
        const QFontMetricsF headings(heading_font_, this);
        BarStyle style;
        style.width = std::max(320.0, static_cast<double>(width() - 2 * margin));
        style.line_height = std::ceil(labels.height()) + 2;
        style.bar_height = std::max(style.bar_height, style.line_height + 12);
        const TextWidth text_width = [&labels](std::string_view text) {
            return labels.horizontalAdvance(text_of(text));
        };
        const std::vector<DistinctBar> bars = distinct_bars(plan);
        for (std::size_t i = 0; i < bars.size();) {
            const std::size_t stock = bars[i].pattern.stock;
            std::size_t end = i;
            while (end < bars.size() && bars[end].pattern.stock == stock) ++end;
            Item group;
            group.group = true;
            group.y = y;
            group.heading = QStringLiteral("供給尺寸 %1：%2 支，%3 種切法")
                                .arg(length(plan, plan.stock[stock].length))
                                .arg(bars_of_stock(plan, stock))
                                .arg(end - i);
            items_.push_back(std::move(group));
            y += headings.height() + 6;
            for (; i < end; ++i) {
                Item bar;
                bar.y = y;
                QStringList numbers;
                for (std::size_t n : bars[i].numbers) numbers << QString::number(n);
                bar.heading = QStringLiteral("方案 ") + numbers.join(QStringLiteral("、"));
                y += labels.height() + 2;
                bar.bar = draw_bar(plan, bars[i].pattern, style, text_width);
                bar.bar_y = y;
                y += bar.bar->height + 10;
                items_.push_back(std::move(bar));
            }
            y += 6;
        }
    }
    height_ = static_cast<int>(std::ceil(y));
    setMinimumHeight(height_);
    updateGeometry();
}

void PlanDrawing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (const Item& item : items_) {
        if (item.group) {
            p.setFont(heading_font_);
            p.setPen(palette().color(QPalette::Text));
            const QFontMetricsF m(heading_font_, this);
            p.drawText(QPointF(margin, item.y + m.ascent()), item.heading);
            p.drawLine(QPointF(margin, item.y + m.height() + 2),
                       QPointF(width() - margin, item.y + m.height() + 2));
            continue;
        }
        p.setFont(label_font_);
        p.setPen(palette().color(QPalette::PlaceholderText));
        const QFontMetricsF m(label_font_, this);
        p.drawText(QPointF(margin, item.y + m.ascent()), item.heading);
        if (item.bar) paint_bar(p, *item.bar, item.bar_y);
    }
}

}  // namespace rebarcut
