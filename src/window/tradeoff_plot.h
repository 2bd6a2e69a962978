#pragma once

#include <QWidget>
#include <vector>

#include "plan/setup_reduction.h"

namespace rebarcut {

/// A size's trade-off of shear setups against steel as a small plot, as the printed report
/// draws it: patterns across (fewer to the left), the cost above the fewest-waste plan's in
/// percent up, the points joined, the plan's own point filled. A point's figures show on hover.
class TradeoffPlot : public QWidget {
    Q_OBJECT

public:
    /// cost_text: a point's cost as the summary writes it (its unit included).
    TradeoffPlot(const SetupTradeoff& tradeoff, std::vector<QString> cost_texts,
                 QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    /// Where a point is drawn, for tests and the hover.
    QPointF point_at(std::size_t k) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    /// The plotting area inside the axes' labels.
    QRectF area() const;
    /// The point under pos within a few pixels, or -1.
    int point_near(QPointF pos) const;

    SetupTradeoff tradeoff_;
    std::vector<QString> cost_texts_;
    std::vector<double> extra_;  ///< each point's cost above the first's, in percent
    std::size_t fewest_ = 0, most_ = 0;
    double highest_ = 1.0;
};

}  // namespace rebarcut
