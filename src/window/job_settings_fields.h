#pragma once

#include <QWidget>

#include "order/job_settings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace rebarcut {

/// The plan window's fields for the settings of a job, each with its label: 鋸縫 (the kerf),
/// 餘料下限 (the offcut limit, 0 for none), 時間限制 (seconds the solver may take) and 可接受差距
/// (the gap to the bound in percent at which a plan is good enough), and 依樓層分批 (cut lot by
/// lot), a check box the window places under the order, whose lots it is about; and the bundle
/// tags' print form (標籤格式), a choice the window places beside the tags' button.
class JobSettingsFields : public QWidget {
    Q_OBJECT

public:
    explicit JobSettingsFields(QWidget* parent = nullptr);

    /// Every setting as typed, trimmed; an empty field gives its default.
    JobSettings settings() const;
    /// Shows the settings; a setting not given shows its default.
    void set_settings(const JobSettings& settings);

    QLineEdit* kerf_field() const { return kerf_; }
    QLineEdit* offcut_field() const { return offcut_; }
    QLineEdit* time_limit_field() const { return time_limit_; }
    QLineEdit* gap_field() const { return gap_; }
    QLineEdit* lap_field() const { return lap_; }
    QLineEdit* setup_cost_field() const { return setup_cost_; }
    QCheckBox* by_lot_box() const { return by_lot_; }
    QComboBox* tag_form_box() const { return tag_form_; }

    /// The defaults: no kerf, no offcuts, the command line's time limit and gap.
    static JobSettings defaults();

signals:
    /// A field was typed in.
    void edited();
    /// The kerf or the offcut limit was typed in: a plan made before no longer follows them.
    void plan_settings_edited();

private:
    QLineEdit* add_field(const QString& label, const QString& name, const QString& tip);

    QLineEdit* kerf_;
    QLineEdit* offcut_;
    QLineEdit* time_limit_;
    QLineEdit* gap_;
    QLineEdit* lap_;
    QLineEdit* setup_cost_;
    QCheckBox* by_lot_;
    QComboBox* tag_form_;  ///< its items' data: the forms as PLAN.INI names them
};

}  // namespace rebarcut
