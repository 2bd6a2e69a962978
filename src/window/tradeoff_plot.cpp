/*
 * Draws a trade-off's points as a joined line over two labelled axes and shows a point's figures
 * in a tooltip. The constructor works out the ranges and each point's extra cost once. Painting
 * and hovering both place points through point_at(), which scales them into area(), so the hit
 * test follows what is drawn at any widget size or font. A point's index is shared by the
 * trade-off's points, extra_ and cost_texts_.
 */
#include "window/tradeoff_plot.h"

#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <algorithm>

#include "report/setup_tradeoff_report.h"

namespace rebarcut {

namespace {

QString plus_percent(double x) { return QStringLiteral("+%1%").arg(x, 0, 'f', 2); }

}  // namespace

TradeoffPlot::TradeoffPlot(const SetupTradeoff& tradeoff, std::vector<QString> cost_texts,
                           QWidget* parent)
    : QWidget(parent), tradeoff_(tradeoff), cost_texts_(std::move(cost_texts)) {
    setObjectName(QStringLiteral("TradeoffPlot"));
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    const auto& points = tradeoff_.points;
    // Both bounds start from the first point, or 0 without points, and the loop widens them, so
    // the points need not be sorted by pattern count.
    fewest_ = points.empty() ? 0 : points.front().patterns;
    most_ = fewest_;
    highest_ = 0.0;
    for (const SetupPoint& p : points) {
        extra_.push_back(extra_cost_percent(p, points.front()));
        fewest_ = std::min(fewest_, p.patterns);
        most_ = std::max(most_, p.patterns);
        highest_ = std::max(highest_, extra_.back());
    }
    // highest_ divides in point_at(). When no point costs more than the first, 1.0 keeps that
    // division valid, and the points lie on the bottom axis.
    if (highest_ <= 0.0) highest_ = 1.0;
    setAccessibleName(QStringLiteral("切法種數與成本"));
}

QSize TradeoffPlot::sizeHint() const {
    const int line = fontMetrics().height();
    return {line * 18, line * 10};
}

QSize TradeoffPlot::minimumSizeHint() const {
    const int line = fontMetrics().height();
    return {line * 12, line * 10};
}

// The margins come from the font: the left one holds the top percentage and the rotated title, the
// right one half of the last count, which is centred on the axis end. The floor of 1.0 keeps the
// size positive in a tiny widget.
QRectF TradeoffPlot::area() const {
    const QFontMetricsF m(font());
    const double left = m.horizontalAdvance(plus_percent(highest_)) + m.height() * 1.6;
    const double right = m.horizontalAdvance(QString::number(most_)) / 2 + m.height() * 0.6;
    const double top = m.height() * 0.8;
    const double bottom = m.height() * 2.6;
    return QRectF(left, top, std::max(width() - left - right, 1.0),
                  std::max(height() - top - bottom, 1.0));
}

// k must be a valid index. With patterns from 3 to 7, a point of 4 sits a quarter of the way
// across.
QPointF TradeoffPlot::point_at(std::size_t k) const {
    const QRectF a = area();
    const double span = most_ > fewest_ ? static_cast<double>(most_ - fewest_) : 1.0;
    const SetupPoint& p = tradeoff_.points[k];
    // One point alone stands in the middle.
    const double x = most_ > fewest_
                         ? a.left() + static_cast<double>(p.patterns - fewest_) / span * a.width()
                         : a.center().x();
    // Widget y grows downwards, so cost is subtracted from the bottom: 0.5 with a highest_ of 2.0
    // lies a quarter of the way up.
    return {x, a.bottom() - extra_[k] / highest_ * a.height()};
}

void TradeoffPlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF a = area();
    const QFontMetricsF m(font());
    const QColor ink = palette().color(QPalette::WindowText);
    painter.setPen(QPen(ink, 1));
    painter.drawLine(a.topLeft(), a.bottomLeft());
    painter.drawLine(a.bottomLeft(), a.bottomRight());
    if (tradeoff_.points.empty()) return;

    // The axes' ends labelled, as the report labels them.
    const auto text_at = [&](QPointF at, const QString& text, Qt::Alignment align) {
        const double w = m.horizontalAdvance(text);
        double x = at.x();
        if (align & Qt::AlignHCenter) x -= w / 2;
        if (align & Qt::AlignRight) x -= w;
        painter.drawText(QPointF(x, at.y()), text);
    };
    // Fewer patterns to the left.
    const double below = a.bottom() + m.ascent() + 2;
    // With a single pattern count, one label goes under the middle, where point_at() puts the
    // points.
    if (most_ != fewest_) {
        text_at({a.left(), below}, QString::number(fewest_), Qt::AlignHCenter);
        text_at({a.right(), below}, QString::number(most_), Qt::AlignHCenter);
    } else {
        text_at({a.center().x(), below}, QString::number(most_), Qt::AlignHCenter);
    }
    text_at({a.center().x(), a.bottom() + m.height() * 2.3}, QStringLiteral("切法種數"),
            Qt::AlignHCenter);
    text_at({a.left() - 4, a.bottom() + m.ascent() / 2 - 1}, QStringLiteral("0%"), Qt::AlignRight);
    text_at({a.left() - 4, a.top() + m.ascent() / 2 - 1}, plus_percent(highest_), Qt::AlignRight);
    // The rotation makes the title read upwards, centred on the axis's height. It must be undone
    // before the points are drawn, as they use widget coordinates.
    painter.save();
    painter.translate(m.ascent(), a.center().y());
    painter.rotate(-90);
    text_at({0, 0}, QStringLiteral("多用鋼材"), Qt::AlignHCenter);
    painter.restore();

    QPainterPath line;
    for (std::size_t k = 0; k < tradeoff_.points.size(); ++k)
        k ? line.lineTo(point_at(k)) : line.moveTo(point_at(k));
    painter.setPen(QPen(palette().color(QPalette::Mid), 1.5));
    // Drawn before any brush is set, so the path stays unfilled, and before the circles, so they
    // cover the line.
    painter.drawPath(line);
    const double r = m.height() / 4;
    for (std::size_t k = 0; k < tradeoff_.points.size(); ++k) {
        painter.setPen(QPen(ink, 1.2));
        painter.setBrush(k == tradeoff_.chosen ? ink : palette().color(QPalette::Base));
        painter.drawEllipse(point_at(k), r, r);
    }
}

// Compares squared distances, which needs no root. With a font height of 20 the reach is 12, so an
// offset of (6, 8) gives 100 against 144 and hits. On a tie the later point wins.
int TradeoffPlot::point_near(QPointF pos) const {
    const double reach = fontMetrics().height() * 0.6;
    int best = -1;
    double best_distance = reach * reach;
    for (std::size_t k = 0; k < tradeoff_.points.size(); ++k) {
        const QPointF d = point_at(k) - pos;
        const double distance = d.x() * d.x() + d.y() * d.y();
        if (distance <= best_distance) {
            best_distance = distance;
            best = static_cast<int>(k);
        }
    }
    return best;
}

bool TradeoffPlot::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int k = point_near(help->pos());
        if (k < 0) {
            // Away from every point, a tip still showing is removed.
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        const std::size_t at = static_cast<std::size_t>(k);
        const SetupPoint& p = tradeoff_.points[at];
        // A point without a cost text gets an empty one instead of an index past the end.
        QString text = QStringLiteral("%1 種切法：%2（%3），%4 支")
                           .arg(p.patterns)
                           .arg(at < cost_texts_.size() ? cost_texts_[at] : QString())
                           .arg(plus_percent(extra_[at]))
                           .arg(p.bars);
        if (at == tradeoff_.chosen) text += QStringLiteral("　← 本計畫");
        QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    return QWidget::event(event);
}

}  // namespace rebarcut
