#pragma once

#include <QFont>
#include <QWidget>
#include <optional>
#include <vector>

#include "plan/plan.h"
#include "report/bar_drawing.h"

namespace rebarcut {

/// The patterns of a plan drawn to scale, as the printed report draws them and from the same
/// geometry (draw_bar): grouped by stock length, each bar with its pieces, cuts, hatched remnant
/// and "× N 支". Its height grows with the plan; put it in a scroll area.
class PlanDrawing : public QWidget {
    Q_OBJECT

public:
    explicit PlanDrawing(QWidget* parent = nullptr);

    /// Shows a plan, its remnants of at least offcut labelled as offcuts; nullopt shows nothing.
    void set_plan(std::optional<Plan> plan, Units offcut = 0);
    const std::optional<Plan>& plan() const { return plan_; }

    /// What is drawn, for tests: one heading per stock length, one drawing per distinct bar.
    struct Item {
        QString heading;                ///< a group's heading, or the bar's 方案 line
        bool group = false;             ///< a heading of a group of bars
        double y = 0.0;                 ///< top of the heading
        std::optional<BarDrawing> bar;  ///< the bar under a 方案 line
        double bar_y = 0.0;             ///< top of the bar's drawing
    };
    const std::vector<Item>& items() const { return items_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void lay_out();

    std::optional<Plan> plan_;
    Units offcut_ = 0;
    std::vector<Item> items_;
    QFont heading_font_;
    QFont label_font_;
    int laid_out_width_ = -1;
    int height_ = 0;
};

}  // namespace rebarcut
