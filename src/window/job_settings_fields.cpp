/*
 * Turns a job's settings into fields to edit and back again. set_settings fills the fields, with a
 * default for each setting not given, and settings reads them out as text; both take their
 * defaults from defaults(), so an emptied field and a missing setting come to the same value. The
 * numbers are not checked here: what was typed is passed on, only trimmed. Edits by the user go
 * out as edited, and those of the kerf and the offcut limit as plan_settings_edited too.
 */
#include "window/job_settings_fields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

namespace rebarcut {

namespace {

// Blanks alone count as empty and give otherwise; " 3 " gives "3".
std::string typed_or(const QLineEdit* field, const std::string& otherwise) {
    const QString text = field->text().trimmed();
    return text.isEmpty() ? otherwise : text.toStdString();
}

}  // namespace

// settings() and set_settings() dereference members of this result without a check, so each one
// they read must hold a value. by_lot and tag_form are not set here; their defaults are applied
// where they are read and shown.
JobSettings JobSettingsFields::defaults() {
    JobSettings d;
    d.kerf = PlanSettings{}.kerf;
    d.offcut = PlanSettings{}.offcut;
    d.time_limit = setting_text(default_time_limit);
    d.gap = setting_text(default_gap_percent);
    d.lap = PlanSettings{}.lap;
    // One character '0', that is the text "0", which settings() compares with.
    d.setup_cost.emplace(1, '0');
    return d;
}

JobSettingsFields::JobSettingsFields(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("JobSettingsFields"));
    // Each caption over its field: the row holds them all beside the buttons, at the window's
    // least width, each field wide enough to show its value whole.
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(10);
    layout->setVerticalSpacing(2);
    kerf_ = add_field(QStringLiteral("鋸縫"), QStringLiteral("KerfField"),
                      QStringLiteral("每一刀損失的寬度，與長度同單位；剪斷時為 0"));
    offcut_ = add_field(QStringLiteral("餘料下限"), QStringLiteral("OffcutField"),
                        QStringLiteral("殘料至少這麼長時留作餘料，不算廢料；0 為不留餘料"));
    time_limit_ = add_field(QStringLiteral("時間限制（秒）"), QStringLiteral("TimeLimitField"),
                            QStringLiteral("求解器找更好的計畫最多花的秒數；到時仍給出最好的計畫"));
    gap_ = add_field(
        QStringLiteral("可接受差距（%）"), QStringLiteral("GapField"),
        QStringLiteral("計畫成本與下限的差距在此百分比內即停止求解；0 為求到證明最佳或時間用完"));
    lap_ = add_field(QStringLiteral("搭接長度"), QStringLiteral("LapField"),
                     QStringLiteral("長於供給尺寸的鋼筋以此搭接分段：鋼筋直徑的倍數（40d）或長度；"
                                    "空白為不分段"));
    setup_cost_ =
        add_field(QStringLiteral("每種切法成本"), QStringLiteral("SetupCostField"),
                  QStringLiteral("每多一種切法（剪斷機設定一次）加的成本，與成本同單位；0 為不計"));
    // The check box and the choice below are made here but not added to the grid: add_field counts
    // on the grid holding nothing but pairs of caption and field.
    by_lot_ = new QCheckBox(QStringLiteral("依樓層分批"), this);
    by_lot_->setObjectName(QStringLiteral("ByLotBox"));
    by_lot_->setToolTip(QStringLiteral(
        "訂單有樓層（樓層、層、區、批次等欄，或分段標題）時，每一批各自計算，依在訂單中出現的順序（"
        "要改順序，把訂單的列依樓層排好）；"
        "前面批次留下的餘料供後面的批次使用，一支鋼筋不會混切兩批。訂單沒有樓層時不影響計畫。"));
    tag_form_ = new QComboBox(this);
    tag_form_->setObjectName(QStringLiteral("TagFormBox"));
    tag_form_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    tag_form_->addItem(QStringLiteral("A4 8 張"), QStringLiteral("a4-8"));
    tag_form_->addItem(QStringLiteral("A4 10 張"), QStringLiteral("a4-10"));
    tag_form_->addItem(QStringLiteral("標籤機 100×70"), QStringLiteral("label"));
    tag_form_->setToolTip(QStringLiteral(
        "TAGS.HTML 的列印格式：A4 紙上有裁切線的 8 或 10 張標籤，或標籤機每頁一張 100 × 70 mm；"
        "計算時寫出"));
    // setText, setChecked and setCurrentIndex emit neither textEdited, clicked nor activated, so
    // filling the fields, here or later, is not reported as an edit.
    set_settings({});
    // Connected before edited, so that a key typed in the kerf or the offcut field sends
    // plan_settings_edited first.
    connect(kerf_, &QLineEdit::textEdited, this, &JobSettingsFields::plan_settings_edited);
    connect(offcut_, &QLineEdit::textEdited, this, &JobSettingsFields::plan_settings_edited);
    for (QLineEdit* field : {kerf_, offcut_, time_limit_, gap_, lap_, setup_cost_})
        connect(field, &QLineEdit::textEdited, this, &JobSettingsFields::edited);
    // Clicked by the user (not set by set_settings or an undo).
    connect(by_lot_, &QCheckBox::clicked, this, &JobSettingsFields::edited);
    connect(tag_form_, &QComboBox::activated, this, &JobSettingsFields::edited);
}

QLineEdit* JobSettingsFields::add_field(const QString& label, const QString& name,
                                        const QString& tip) {
    auto* caption = new QLabel(label, this);
    auto* field = new QLineEdit(this);
    field->setObjectName(name);
    field->setToolTip(tip);
    field->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 16);
    // Never so narrow that a value shows cut (a limit of 1000 read as 000).
    field->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
    caption->setBuddy(field);
    auto* grid = static_cast<QGridLayout*>(layout());
    // Each field adds two items, its caption and its line edit, so half the count is the next free
    // column: with two fields placed, 4 / 2 = 2. The cast above needs the grid to be this widget's
    // layout already.
    const int column = grid->count() / 2;
    grid->addWidget(caption, 0, column, Qt::AlignLeft | Qt::AlignBottom);
    grid->addWidget(field, 1, column);
    return field;
}

JobSettings JobSettingsFields::settings() const {
    const JobSettings d = defaults();
    JobSettings s;
    s.kerf = typed_or(kerf_, *d.kerf);
    s.offcut = typed_or(offcut_, *d.offcut);
    s.time_limit = typed_or(time_limit_, *d.time_limit);
    s.gap = typed_or(gap_, *d.gap);
    // No lap and no setup cost are the defaults, which a PLAN.INI need not hold.
    if (const std::string lap = typed_or(lap_, ""); !lap.empty()) s.lap = lap;
    // Compared as text: an empty field or 0 leaves the setting unset, while 0.0 is kept as typed.
    if (const std::string cost = typed_or(setup_cost_, "0"); cost != "0") s.setup_cost = cost;
    // Off is the default, which a PLAN.INI need not hold either.
    if (by_lot_->isChecked()) s.by_lot = switch_text(true);
    // The item's data, not its caption, is what is stored; the plan's default form leaves the
    // setting unset.
    if (const std::string form = tag_form_->currentData().toString().toStdString();
        form != PlanSettings{}.tag_form)
        s.tag_form = form;
    return s;
}

void JobSettingsFields::set_settings(const JobSettings& settings) {
    const JobSettings d = defaults();
    kerf_->setText(QString::fromStdString(settings.kerf.value_or(*d.kerf)));
    offcut_->setText(QString::fromStdString(settings.offcut.value_or(*d.offcut)));
    time_limit_->setText(QString::fromStdString(settings.time_limit.value_or(*d.time_limit)));
    gap_->setText(QString::fromStdString(settings.gap.value_or(*d.gap)));
    lap_->setText(QString::fromStdString(settings.lap.value_or(*d.lap)));
    setup_cost_->setText(QString::fromStdString(settings.setup_cost.value_or(*d.setup_cost)));
    // A missing setting and one that parse_switch cannot read both leave the box unchecked.
    by_lot_->setChecked(settings.by_lot && parse_switch(*settings.by_lot).value_or(false));
    // A form that tag_form_name does not know gives the plan's default.
    const std::string form =
        tag_form_name(settings.tag_form.value_or("")).value_or(PlanSettings{}.tag_form);
    // findData gives -1 for a form that is not in the list; the first item is then chosen, as
    // index -1 would leave the box without a choice and settings() without a form to read.
    tag_form_->setCurrentIndex(std::max(tag_form_->findData(QString::fromStdString(form)), 0));
}

}  // namespace rebarcut
