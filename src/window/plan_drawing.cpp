#include "window/plan_drawing.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <cmath>

namespace rebarcut {

namespace {

constexpr int margin = 8;

QColor colour(unsigned rgb) { return QColor::fromRgb(rgb); }

QString text_of(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

void paint_bar(QPainter& p, const BarDrawing& d, double top) {
    p.save();
    p.translate(margin, top);
    const QRectF bar(d.bar_x, d.bar_y, d.bar_width, d.bar_height);
    for (const BarSegment& s : d.segments) {
        const QRectF r(s.x, d.bar_y, s.width, d.bar_height);
        switch (s.kind) {
            case SegmentKind::piece:
                p.fillRect(r, colour(bar_look.piece));
                break;
            case SegmentKind::kerf:
                p.fillRect(r, colour(bar_look.kerf));
                break;
            case SegmentKind::remnant: {
                p.fillRect(r, colour(bar_look.remnant));
                p.save();
                p.setPen(QPen(colour(bar_look.hatch), bar_look.hatch_width));
                for (const HatchLine& l : hatch_lines(r.left(), r.top(), r.right(), r.bottom()))
                    p.drawLine(QPointF(l.x0, l.y0), QPointF(l.x1, l.y1));
                p.restore();
                break;
            }
        }
    }
    p.setPen(QPen(colour(bar_look.line), bar_look.cut_width));
    for (double x : d.cuts) p.drawLine(QPointF(x, d.cut_top), QPointF(x, d.cut_bottom));
    p.setPen(QPen(colour(bar_look.line), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(bar);
    p.setPen(QPen(colour(bar_look.leader), bar_look.leader_width));
    for (const BarLabel& l : d.labels)
        if (l.place == LabelPlace::below)
            p.drawLine(QPointF(l.leader_x, bar.bottom()), QPointF(l.leader_x, l.y + 2));
    p.setPen(Qt::black);
    for (const BarLabel& l : d.labels) {
        const QRectF box(l.x, l.y, l.width, l.height);
        if (l.patch != LabelPatch::none)
            p.fillRect(box.adjusted(-2, 1, 2, -1),
                       colour(l.patch == LabelPatch::remnant ? bar_look.remnant : bar_look.piece));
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

void PlanDrawing::set_plan(std::optional<Plan> plan, Units offcut) {
    plan_ = std::move(plan);
    offcut_ = offcut;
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
        style.offcut = offcut_;
        // Once for the plan, not looked up for each bar: a long plan's bars are many.
        style.scale_length = longest_stock_cut(plan);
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
            group.heading = QString::fromStdString(stock_heading(plan, stock, end - i));
            items_.push_back(std::move(group));
            y += headings.height() + 6;
            for (; i < end; ++i) {
                Item bar;
                bar.y = y;
                bar.heading = QString::fromStdString(pattern_numbers_text(bars[i].numbers));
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
