#include "window/plan_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QUndoStack>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "order/csv_table.h"
#include "order/plan_error.h"
#include "order/plan_input.h"
#include "order/table_columns.h"
#include "order/table_file.h"
#include "plan/job.h"
#include "report/plan_error_message.h"
#include "runtime/file_exists.h"
#include "window/caption_button.h"
#include "window/field_change.h"
#include "window/find_replace_dialog.h"
#include "window/job_settings_fields.h"
#include "window/message_box.h"
#include "window/order_totals.h"
#include "window/pipe_or_device.h"
#include "window/plan_drawing.h"
#include "window/plan_status.h"
#include "window/plan_progress_text.h"
#include "window/plan_summary.h"
#include "window/plan_table.h"
#include "window/shown_table.h"
#include "window/stale_marking.h"
#include "window/tradeoff_plot.h"
#include "window/window_fonts.h"

namespace rebarcut {

namespace fs = std::filesystem;

namespace {

const QString window_caption = QStringLiteral("鋼筋下料計畫");
// The columns of a new table: the design's order, then the bar size (and for the stock its unit
// mass), so that rows pasted from a sheet of length, quantity, mark land as before.
const QStringList order_titles = {QStringLiteral("長度"), QStringLiteral("數量"),
                                  QStringLiteral("編號"), QStringLiteral("號數")};
const QStringList stock_titles = {QStringLiteral("長度"), QStringLiteral("可用支數"),
                                  QStringLiteral("單價"), QStringLiteral("號數"),
                                  QStringLiteral("單位重")};
// Steps the undo history keeps: each holds the rows it changed and a list of every row.
constexpr int undo_limit = 200;

}  // namespace

// A table as the plan's reader sees it: the title lines, the header row, then the rows that are
// not blank. Line k of the file it is saved as holds table row table_rows[k - first_line].
struct PlanWindow::TableText {
    std::vector<CsvRow> rows;
    std::vector<int> table_rows;
    std::size_t first_line = 2;  ///< the line of the first data row: after titles and header
    /// The table's row of a line of rows, or -1 for a title line or the header.
    int table_row(int line) const {
        const std::size_t k = static_cast<std::size_t>(line) - first_line;
        return line >= static_cast<int>(first_line) && k < table_rows.size() ? table_rows[k] : -1;
    }
    std::vector<std::vector<std::string>> file_rows() const {
        std::vector<std::vector<std::string>> out;
        for (const CsvRow& r : rows) out.push_back(r.cells);
        return out;
    }
    bool empty() const { return rows.size() <= first_line - 1; }
};

namespace {

// The cells the plan reads are trimmed as the reader trims them; the others are kept exactly as
// they were typed or read. padded: every row as wide as the header, as a spreadsheet writes it.
PlanWindow::TableText table_text(const PlanTable& table, TableKind kind, char separator,
                                 bool padded,
                                 const std::vector<std::vector<std::string>>& title_rows) {
    PlanWindow::TableText t;
    for (const auto& title : title_rows)
        t.rows.push_back({static_cast<int>(t.rows.size()) + 1, title, separator});
    t.first_line = title_rows.size() + 2;
    QStringList titles = table.titles();
    while (!titles.isEmpty() && titles.back().trimmed().isEmpty()) titles.removeLast();
    std::vector<std::string> header;
    std::vector<bool> read;
    for (const QString& title : titles) {
        header.push_back(title.toStdString());
        read.push_back(column_named(header.back(), kind) != TableColumn::none);
    }
    t.rows.push_back({static_cast<int>(t.rows.size()) + 1, std::move(header), separator});
    const auto cells = table.cells();
    for (int r = 0; r < static_cast<int>(cells.size()); ++r) {
        if (table.row_blank(r)) continue;
        std::vector<std::string> row;
        const auto& typed = cells[static_cast<std::size_t>(r)];
        for (std::size_t c = 0; c < typed.size(); ++c)
            row.emplace_back(c < read.size() && read[c] ? std::string(trimmed(typed[c]))
                                                        : typed[c]);
        while (!row.empty() && row.back().empty()) row.pop_back();
        if (padded && row.size() < static_cast<std::size_t>(titles.size()))
            row.resize(static_cast<std::size_t>(titles.size()));
        t.rows.push_back({static_cast<int>(t.rows.size()) + 1, std::move(row), separator});
        t.table_rows.push_back(r);
    }
    return t;
}

bool is_field_problem(const TableProblem& p) {
    return p.place == TableProblem::Place::kerf_field ||
           p.place == TableProblem::Place::offcut_field ||
           p.place == TableProblem::Place::time_limit_field ||
           p.place == TableProblem::Place::gap_field || p.place == TableProblem::Place::lap_field ||
           p.place == TableProblem::Place::setup_cost_field;
}

QPushButton* make_button(const QString& caption, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

// A table with its buttons (and one of its own after them) and a line under it, in a titled box.
QGroupBox* table_box(const QString& title, PlanTable* table, const QString& name, QWidget* under,
                     QWidget* own_button, QWidget* parent) {
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(table);
    auto* buttons = new QHBoxLayout;
    QPushButton* add = make_button(QStringLiteral("新增列"), name + QStringLiteral("Add"), box);
    QPushButton* remove =
        make_button(QStringLiteral("刪除列"), name + QStringLiteral("Remove"), box);
    QPushButton* paste = make_button(QStringLiteral("貼上"), name + QStringLiteral("Paste"), box);
    paste->setToolTip(QStringLiteral("從試算表複製的儲存格（以 Tab 分隔），自目前的儲存格起貼上"));
    QObject::connect(add, &QPushButton::clicked, table, &PlanTable::add_row);
    QObject::connect(remove, &QPushButton::clicked, table, &PlanTable::remove_selected_rows);
    QObject::connect(paste, &QPushButton::clicked, table, &PlanTable::paste);
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addWidget(paste);
    if (own_button) buttons->addWidget(own_button);
    buttons->addStretch();
    layout->addLayout(buttons);
    if (under) layout->addWidget(under);
    return box;
}

}  // namespace

PlanWindow::PlanWindow(PlanSettings settings, QWidget* parent)
    : QWidget(parent), settings_(std::move(settings)) {
    setObjectName(QStringLiteral("PlanWindow"));
    setWindowTitle(window_caption);
    setFont(plan_font());
    undo_ = new QUndoStack(this);
    undo_->setUndoLimit(undo_limit);

    make_tables();
    make_actions_row();
    make_result_area();
    lay_out();
    make_edit_commands();
    make_questions();
    connect_run();

    load_tables();
    load_job_settings();
    remember_field_texts();
    tag_form_index_ = settings_fields_->tag_form_box()->currentIndex();
    show_last_plan();
    offer_stock_after_on_open();
    update_file_buttons();
    plan_button_->setFocus();
}

PlanWindow::~PlanWindow() {
    // The history, a child, goes after the members; what it says as it clears is for no one.
    QObject::disconnect(undo_, nullptr, this, nullptr);
}

// The two tables, each in a titled box with its buttons; under the order its totals, under both
// the list of problems.
void PlanWindow::make_tables() {
    order_table_ = new PlanTable(order_titles, this);
    order_table_->setObjectName(QStringLiteral("OrderTable"));
    stock_table_ = new PlanTable(stock_titles, this);
    stock_table_->setObjectName(QStringLiteral("StockTable"));
    order_totals_ = new QLabel(this);
    order_totals_->setObjectName(QStringLiteral("OrderTotals"));
    auto* stock_hint =
        new QLabel(QStringLiteral("可用支數空白：不限支數；單價空白：以長度計。\n"
                                  "整個供給表空白時，使用 TRAVONIK.CSV 的供給尺寸。"),
                   this);
    stock_hint->setObjectName(QStringLiteral("StockHint"));
    stock_hint->setWordWrap(true);
    // The settings' fields, made with the tables: one of them is placed under the order.
    settings_fields_ = new JobSettingsFields(this);
    // The yard the last plan leaves, offered as the next job's stock.
    stock_after_button_ =
        make_button(QStringLiteral("改用計畫後的庫存…"), QStringLiteral("StockAfterButton"), this);
    stock_after_button_->setEnabled(false);
    connect(stock_after_button_, &QPushButton::clicked, this, &PlanWindow::take_stock_after);
    // 依樓層分批 is about the order's lots: beside its buttons, though a setting of PLAN.INI.
    order_box_ =
        table_box(QStringLiteral("訂單（ORDER.CSV）"), order_table_, QStringLiteral("Order"),
                  order_totals_, settings_fields_->by_lot_box(), this);
    stock_box_ = table_box(QStringLiteral("供給（STOCK.CSV）"), stock_table_,
                           QStringLiteral("Stock"), stock_hint, stock_after_button_, this);
    for (PlanTable* table : {order_table_, stock_table_}) {
        table->set_undo_stack(undo_);
        connect(table, &PlanTable::edited, this, [this, table] {
            last_table_ = table;
            tables_edited();
        });
        connect(table, &PlanTable::told, status_line(), &QLabel::setText);
    }

    // What the reader finds wrong, each a click away from its cell; hidden while nothing is.
    problem_list_ = new QListWidget(this);
    problem_list_->setObjectName(QStringLiteral("ProblemList"));
    problem_list_->setToolTip(QStringLiteral("按一下問題即可前往它的儲存格"));
    problem_list_->hide();
    connect(problem_list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int k = problem_list_->row(item);
        if (k >= 0 && k < static_cast<int>(problems_.size()))
            select_problem(problems_[static_cast<std::size_t>(k)]);
    });
    // A listed problem goes once it is fixed: the tables are read again a moment after an edit;
    // the totals follow the order a moment after it changes, however long it is.
    recheck_timer_ = new QTimer(this);
    recheck_timer_->setSingleShot(true);
    recheck_timer_->setInterval(300);
    connect(recheck_timer_, &QTimer::timeout, this, &PlanWindow::recheck_problems);
    totals_timer_ = new QTimer(this);
    totals_timer_->setSingleShot(true);
    totals_timer_->setInterval(100);
    connect(totals_timer_, &QTimer::timeout, this, &PlanWindow::update_totals);
}

// The settings of the job, the buttons of a run, and the status line under them.
void PlanWindow::make_actions_row() {
    kerf_field_ = settings_fields_->kerf_field();
    // Bold as Form1's button is, at every scale, though the Chinese face has no bold of its own.
    plan_button_ = new CaptionButton(QStringLiteral("計算下料計畫"), this);
    plan_button_->setObjectName(QStringLiteral("PlanButton"));
    plan_button_->setAutoDefault(false);
    plan_button_->setDefault(true);
    QFont bold = font();
    bold.setPointSizeF(font().pointSizeF() * 1.1);
    bold.setBold(true);
    plan_button_->setFont(bold);
    save_button_ = make_button(QStringLiteral("儲存表格"), QStringLiteral("SaveButton"), this);
    save_button_->setToolTip(
        QStringLiteral("照所輸入的內容儲存 ORDER.CSV 與 STOCK.CSV，不計算（%1）")
            .arg(QKeySequence(QKeySequence::Save).toString(QKeySequence::NativeText)));
    stop_button_ = make_button(QStringLiteral("停止"), QStringLiteral("StopButton"), this);
    stop_button_->setEnabled(false);
    report_button_ =
        make_button(QStringLiteral("開啟報表 PLAN.HTML"), QStringLiteral("ReportButton"), this);
    report_button_->setToolTip(QStringLiteral("以預設瀏覽器開啟可列印的下料計畫"));
    tags_button_ =
        make_button(QStringLiteral("開啟標籤 TAGS.HTML"), QStringLiteral("TagsButton"), this);
    status_line();
    actions_row_ = new QHBoxLayout;
    actions_row_->addWidget(settings_fields_);
    actions_row_->addSpacing(12);
    actions_row_->addWidget(plan_button_);
    actions_row_->addWidget(stop_button_);
    actions_row_->addWidget(save_button_);
    actions_row_->addStretch(1);

    connect(plan_button_, &QPushButton::clicked, this, &PlanWindow::start_run);
    connect(stop_button_, &QPushButton::clicked, this, &PlanWindow::stop_run);
    connect(save_button_, &QPushButton::clicked, this, &PlanWindow::save_tables);
    connect(report_button_, &QPushButton::clicked, this, &PlanWindow::open_report);
    connect(tags_button_, &QPushButton::clicked, this, &PlanWindow::open_tags);
    connect(settings_fields_, &JobSettingsFields::plan_settings_edited, this,
            [this] { stale_->edited(QStringLiteral("鋸縫或餘料下限已修改，請重新計算")); });
    // 依樓層分批 changes what the plan is; a click is a step of the history as typing is.
    QCheckBox* by_lot = settings_fields_->by_lot_box();
    connect(by_lot, &QCheckBox::clicked, this, [this, by_lot](bool checked) {
        const QString why = QStringLiteral("依樓層分批已修改，請重新計算");
        undo_->push(
            new SettingChange(by_lot->text(), !checked, checked, [this, by_lot, why](int on) {
                by_lot->setChecked(on != 0);
                stale_->edited(why);
            }));
        stale_->edited(why);
        tables_changed_ = true;
    });
    // The tags' form changes no plan: the next run writes TAGS.HTML so, as the status says.
    QComboBox* form = settings_fields_->tag_form_box();
    connect(form, &QComboBox::activated, this, [this, form](int index) {
        if (index == tag_form_index_) return;
        undo_->push(new SettingChange(form->itemText(index), tag_form_index_, index,
                                      [this, form](int chosen) {
                                          form->setCurrentIndex(chosen);
                                          tag_form_index_ = chosen;
                                      }));
        tag_form_index_ = index;
        tables_changed_ = true;
        status_->setText(QStringLiteral("標籤格式改為「%1」；下次計算時 TAGS.HTML 以此格式寫出。")
                             .arg(form->currentText()));
    });

    for (QLineEdit* field : setting_fields()) {
        connect(field, &QLineEdit::textEdited, this, [this, field] { field_typed(field); });
        // The window's 復原 and 重做 take the fields' keys, so that one history holds every edit.
        field->installEventFilter(this);
    }
}

QLabel* PlanWindow::status_line() {
    if (!status_) {
        status_ = new QLabel(this);
        status_->setObjectName(QStringLiteral("StatusLabel"));
        status_->setWordWrap(true);
    }
    return status_;
}

// The plan's summary and bars, with a hint before the first plan, greyed while stale.
void PlanWindow::make_result_area() {
    hint_ = new QLabel(QStringLiteral("按「計算下料計畫」後，計畫的摘要與每一種切法顯示在這裡。"),
                       this);
    hint_->setObjectName(QStringLiteral("ResultHint"));
    hint_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    hint_->setWordWrap(true);
    results_ = new QTabWidget(this);
    results_->setObjectName(QStringLiteral("ResultTabs"));
    results_->setDocumentMode(true);
    results_->hide();
    result_box_ = new QGroupBox(QStringLiteral("下料計畫"), this);
    result_box_->setObjectName(QStringLiteral("ResultBox"));
    auto* result = new QVBoxLayout(result_box_);
    result->addWidget(hint_);
    result->addWidget(results_, 1);
}

// Room to see: the tables side by side over the plan, both splits the user's to drag, the
// tables taking most of the height at first; the actions and the status line stay with the
// plan.
void PlanWindow::lay_out() {
    table_split_ = new QSplitter(Qt::Horizontal, this);
    table_split_->setObjectName(QStringLiteral("TableSplit"));
    table_split_->addWidget(order_box_);
    table_split_->addWidget(stock_box_);
    table_split_->setStretchFactor(0, 3);
    table_split_->setStretchFactor(1, 2);
    table_split_->setChildrenCollapsible(false);

    auto* top = new QWidget(this);
    auto* top_layout = new QVBoxLayout(top);
    top_layout->setContentsMargins(0, 0, 0, 0);
    top_layout->addWidget(table_split_, 1);
    top_layout->addWidget(problem_list_);

    auto* bottom = new QWidget(this);
    auto* bottom_layout = new QVBoxLayout(bottom);
    bottom_layout->setContentsMargins(0, 0, 0, 0);
    bottom_layout->addLayout(actions_row_);
    // A line of its own: the run's progress is long, and the settings fields share the row above.
    // The plan's files open from its end, beside what the run said of them.
    auto* status_row = new QHBoxLayout;
    status_row->addWidget(status_, 1, Qt::AlignTop);
    status_row->addWidget(report_button_, 0, Qt::AlignTop);
    status_row->addWidget(settings_fields_->tag_form_box(), 0, Qt::AlignTop);
    status_row->addWidget(tags_button_, 0, Qt::AlignTop);
    bottom_layout->addLayout(status_row);
    bottom_layout->addWidget(result_box_, 1);

    main_split_ = new QSplitter(Qt::Vertical, this);
    main_split_->setObjectName(QStringLiteral("MainSplit"));
    main_split_->addWidget(top);
    main_split_->addWidget(bottom);
    main_split_->setStretchFactor(0, 3);
    main_split_->setStretchFactor(1, 2);
    main_split_->setChildrenCollapsible(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(main_split_);
    resize(960, 720);
    // Over the result where the layout put it.
    stale_ = new StaleMarking(result_box_);
}

// The commands of a spreadsheet over both tables and the fields, with the desktop's keys: one
// history of every edit (復原, 重做), saving (Ctrl+S), finding and replacing in a column.
void PlanWindow::make_edit_commands() {
    QAction* undo = undo_->createUndoAction(this, QStringLiteral("復原"));
    undo->setObjectName(QStringLiteral("UndoAction"));
    undo->setShortcuts(QKeySequence::Undo);
    QAction* redo = undo_->createRedoAction(this, QStringLiteral("重做"));
    redo->setObjectName(QStringLiteral("RedoAction"));
    // Ctrl+Y and Ctrl+Shift+Z on every desktop, with the desktop's own first.
    QList<QKeySequence> redo_keys = QKeySequence::keyBindings(QKeySequence::Redo);
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)})
        if (!redo_keys.contains(keys)) redo_keys << keys;
    redo->setShortcuts(redo_keys);
    auto* save = new QAction(QStringLiteral("儲存表格"), this);
    save->setObjectName(QStringLiteral("SaveAction"));
    save->setShortcuts(QKeySequence::Save);
    connect(save, &QAction::triggered, this, &PlanWindow::save_tables);
    // Over the column of the current cell of the table last typed in.
    find_dialog_ = new FindReplaceDialog(this);
    connect(find_dialog_, &FindReplaceDialog::told, status_, &QLabel::setText);
    auto* find = new QAction(QStringLiteral("尋找…"), this);
    find->setObjectName(QStringLiteral("FindAction"));
    find->setShortcuts(QKeySequence::Find);
    connect(find, &QAction::triggered, this,
            [this] { find_dialog_->open_on(edited_table(), false); });
    auto* replace = new QAction(QStringLiteral("取代…"), this);
    replace->setObjectName(QStringLiteral("ReplaceAction"));
    replace->setShortcuts(QKeySequence::Replace);
    if (replace->shortcuts().isEmpty()) replace->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    connect(replace, &QAction::triggered, this,
            [this] { find_dialog_->open_on(edited_table(), true); });
    addActions({undo, redo, save, find, replace});
    for (QAction* action : {find, replace}) action->setShortcutVisibleInContextMenu(true);
    for (QAction* action : {undo, redo}) action->setShortcutVisibleInContextMenu(true);
    for (PlanTable* table : {order_table_, stock_table_}) {
        auto* separator = new QAction(table);
        separator->setSeparator(true);
        const QList<QAction*> own = table->actions();
        table->insertActions(own.isEmpty() ? nullptr : own.front(), {undo, redo, separator});
        table->addActions({find, replace});
    }
    // Undone back to the tables and settings of the plan shown, it is current again.
    connect(undo_, &QUndoStack::indexChanged, this, [this](int index) {
        // A full history forgets its first steps, and the numbers move: no longer to be told.
        if (undo_->count() >= undo_->undoLimit()) plan_index_ = -1;
        if (index == plan_index_ && !worker_.is_running()) stale_->back_to_plan();
    });
    connect(undo_, &QUndoStack::cleanChanged, this,
            [this](bool clean) { tables_changed_ = !clean; });
}

// The questions and messages of the window; tests put recorders in their place.
void PlanWindow::make_questions() {
    failure_notice_ = [this](const QString& message) { show_warning(this, message); };
    url_opener_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    unsaved_question_ = [this] {
        return ask_save_discard_cancel(this,
                                       QStringLiteral("訂單、供給表或設定已修改，要儲存嗎？"));
    };
    mixed_units_question_ = [this](const QString& message) {
        return ask_go_on(this, message, QStringLiteral("仍要計算"));
    };
    stock_after_question_ = [this](const QString& message) {
        return ask_go_on(this, message, QStringLiteral("取代供給表"));
    };
}

// What the run beside the window reports.
void PlanWindow::connect_run() {
    connect(&worker_, &PlanWorker::progress_polled, this, &PlanWindow::show_progress);
    connect(&worker_, &PlanWorker::plan_completed, this, [this](const PlanOutcome& outcome) {
        show_outcome(outcome);
        plan_index_ = run_index_;
        offer_stock_after_of_run(outcome);
        end_run(plan_status_after(outcome));
    });
    connect(&worker_, &PlanWorker::plan_failed, this, [this](const PlanErrorInfo& info) {
        if (info.kind == PlanErrorKind::stopped) {
            end_run(QStringLiteral("已停止；原有的 PLAN.CSV 與 PLAN.HTML 維持原狀。"));
            return;
        }
        const QString message = QString::fromStdString(chinese_message(info));
        end_run(QStringLiteral("計算失敗。"));
        show_failure(message);
    });
    connect(&worker_, &PlanWorker::plan_broke, this, [this](const QString&) {
        end_run(QStringLiteral("計算失敗。"));
        // The reason is the library's English; the window says what it means for the user.
        show_failure(QStringLiteral("計算失敗（記憶體不足或內部錯誤）；原有的計畫檔維持原狀。"));
    });
}

PlanTable* PlanWindow::edited_table() const {
    const QWidget* focus = QApplication::focusWidget();
    if (focus && (focus == stock_table_ || stock_table_->isAncestorOf(focus))) return stock_table_;
    if (focus && (focus == order_table_ || order_table_->isAncestorOf(focus))) return order_table_;
    return last_table_ ? last_table_ : order_table_;
}

void PlanWindow::keep_layout_in(std::unique_ptr<QSettings> settings) {
    layout_settings_ = std::move(settings);
    if (!layout_settings_) return;
    const QByteArray geometry =
        layout_settings_->value(QStringLiteral("plan/geometry")).toByteArray();
    if (!geometry.isEmpty()) restoreGeometry(geometry);
    main_split_->restoreState(
        layout_settings_->value(QStringLiteral("plan/main-split")).toByteArray());
    table_split_->restoreState(
        layout_settings_->value(QStringLiteral("plan/table-split")).toByteArray());
}

void PlanWindow::save_layout() {
    if (!layout_settings_) return;
    layout_settings_->setValue(QStringLiteral("plan/geometry"), saveGeometry());
    layout_settings_->setValue(QStringLiteral("plan/main-split"), main_split_->saveState());
    layout_settings_->setValue(QStringLiteral("plan/table-split"), table_split_->saveState());
    layout_settings_->sync();
}

void PlanWindow::tables_edited() {
    tables_changed_ = true;
    stale_->edited();
    if (!problems_.empty()) recheck_timer_->start();
    totals_timer_->start();
    // Undone back before the stock was taken, the offer is there again.
    if (taken_stock_) update_stock_after_offer();
}

void PlanWindow::update_totals() {
    const TableState order = order_table_->text_state();
    order_totals_->setText(order_totals_text(order.titles, order.rows));
}

std::vector<QLineEdit*> PlanWindow::setting_fields() const {
    return {settings_fields_->kerf_field(),       settings_fields_->offcut_field(),
            settings_fields_->time_limit_field(), settings_fields_->gap_field(),
            settings_fields_->lap_field(),        settings_fields_->setup_cost_field()};
}

void PlanWindow::remember_field_texts() {
    for (QLineEdit* field : setting_fields()) field_texts_[field] = field->text();
}

void PlanWindow::field_typed(QLineEdit* field) {
    const QString before = field_texts_[field];
    field_texts_[field] = field->text();
    undo_->push(
        new FieldChange(field, before, field->text(), [this](QLineEdit* f) { field_restored(f); }));
    tables_changed_ = true;
    if (!problems_.empty()) recheck_timer_->start();
}

void PlanWindow::field_restored(QLineEdit* field) {
    field_texts_[field] = field->text();
    // Only these two change what the plan is; the others how long it is looked for.
    if (field == settings_fields_->kerf_field() || field == settings_fields_->offcut_field())
        stale_->edited(QStringLiteral("鋸縫或餘料下限已修改，請重新計算"));
    if (!problems_.empty()) recheck_timer_->start();
}

bool PlanWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Not taken by the field: the window's 復原 and 重做 get them.
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) ||
            key->keyCombination() == QKeyCombination(Qt::CTRL, Qt::Key_Y))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PlanWindow::load_tables() {
    QStringList problems;
    const auto load = [&](PlanTable* table, TableSource& source, const fs::path& path,
                          const std::string& name, TableKind kind, const QStringList& defaults,
                          std::optional<Encoding> forced) {
        ShownTable shown = read_shown_table(path, name, kind, defaults, settings_.encoding, forced);
        problems << shown.problems;
        source = std::move(shown.source);
        while (shown.rows.size() < static_cast<std::size_t>(least_table_rows))
            shown.rows.emplace_back();
        table->set_cells(shown.rows);
        table->set_titles(shown.titles);
    };
    load(order_table_, order_source_, settings_.order_path, settings_.order_name, TableKind::order,
         order_titles, settings_.order_encoding);
    load(stock_table_, stock_source_, settings_.stock_path, settings_.stock_name, TableKind::stock,
         stock_titles, settings_.stock_encoding);
    // The history starts at the tables as loaded.
    undo_->clear();
    plan_index_ = -1;
    last_table_ = nullptr;
    tables_changed_ = false;
    update_totals();
    // The schedule's own title names the job, in the title bar and above the tables' problems.
    setWindowTitle(window_caption);
    if (!order_source_.title_rows.empty()) {
        QStringList lines;
        for (const auto& row : order_source_.title_rows) {
            QStringList cells;
            for (const std::string& cell : row)
                if (!QString::fromStdString(cell).trimmed().isEmpty())
                    cells << QString::fromStdString(cell).trimmed();
            lines << cells.join(u' ');
        }
        setWindowTitle(lines.front() + QStringLiteral(" — ") + window_caption);
        problems.prepend(QStringLiteral("工程：") + lines.join(QStringLiteral("；")));
    }
    status_->setText(problems.join(u'\n'));
}

PlanWindow::TableText PlanWindow::order_text() const {
    return table_text(*order_table_, TableKind::order, order_source_.separator,
                      order_source_.padded, order_source_.title_rows);
}

PlanWindow::TableText PlanWindow::stock_text() const {
    return table_text(*stock_table_, TableKind::stock, stock_source_.separator,
                      stock_source_.padded, stock_source_.title_rows);
}

bool PlanWindow::save_as_typed(const TableText& order, const TableText& stock) {
    const auto refuse = [this](const QString& message) {
        // The problem stays beside the buttons after its message box is closed.
        status_->setText(message);
        show_failure(message);
        return false;
    };
    // A file that could not be read still holds what someone typed: it is never replaced by
    // the empty table shown in its place.
    for (const auto& [source, name] : {std::pair{&order_source_, &settings_.order_name},
                                       std::pair{&stock_source_, &settings_.stock_name}}) {
        if (!source->unreadable) continue;
        return refuse(
            QStringLiteral(
                "%1 讀不進來，為免覆蓋其中的內容，表格不會儲存；請修正這個檔案（或移走它）"
                "後重新開啟視窗。")
                .arg(QString::fromStdString(*name)));
    }
    try {
        // Both encoded before either is written, so that neither file is replaced when the
        // other cannot be.
        csv_table_text(order.file_rows(), order_source_.encoding, settings_.order_name,
                       order_source_.separator);
        if (!stock.empty())
            csv_table_text(stock.file_rows(), stock_source_.encoding, settings_.stock_name,
                           stock_source_.separator);
        write_csv_table(order.file_rows(), settings_.order_path, settings_.order_name,
                        order_source_.encoding, order_source_.separator);
        if (!stock.empty()) {
            write_csv_table(stock.file_rows(), settings_.stock_path, settings_.stock_name,
                            stock_source_.encoding, stock_source_.separator);
        } else if (file_exists(settings_.stock_path)) {
            // An empty stock table is saved as no STOCK.CSV, so that the plan takes the stock
            // lengths of the bar list, as the table's hint says.
            std::error_code ec;
            if (!fs::remove(settings_.stock_path, ec) && ec) {
                PlanErrorInfo e;
                e.kind = PlanErrorKind::cannot_write;
                e.file = settings_.stock_name;
                e.error_number = ec.value();
                throw PlanError(e);
            }
        }
    } catch (const PlanError& error) {
        const TableProblem problem = problem_of(error.info(), order, stock);
        select_problem(problem);
        return refuse(problem.message);
    }
    return true;
}

TableProblem PlanWindow::problem_of(const PlanErrorInfo& e, const TableText& order,
                                    const TableText& stock) const {
    TableProblem p;
    const auto in_table = [&](TableProblem::Place place, const PlanTable* table,
                              const TableText& text, const QString& name) {
        p.place = place;
        if (text.table_row(e.row) < 0) {
            p.row = 0;
            p.column = std::max(e.column - 1, 0);
            p.message = name + QStringLiteral("：") + QString::fromStdString(chinese_problem(e));
            return;
        }
        p.row = text.table_row(e.row);
        p.column = std::clamp(e.column - 1, 0, table->columnCount() - 1);
        QString title = table->titles().value(p.column);
        if (title.trimmed().isEmpty()) title = QStringLiteral("第 %1 欄").arg(p.column + 1);
        p.message = QStringLiteral("%1第 %2 列「%3」：%4")
                        .arg(name)
                        .arg(p.row + 1)
                        .arg(title)
                        .arg(QString::fromStdString(chinese_problem(e)));
    };
    if (e.kind == PlanErrorKind::cannot_open || e.kind == PlanErrorKind::cannot_write ||
        e.kind == PlanErrorKind::cannot_read) {
        p.message = QString::fromStdString(chinese_message(e));
    } else if (e.kind == PlanErrorKind::bad_kerf) {
        p.place = TableProblem::Place::kerf_field;
        p.message = QStringLiteral("鋸縫：") + QString::fromStdString(chinese_problem(e));
    } else if (e.kind == PlanErrorKind::bar_list) {
        p.place = TableProblem::Place::stock;
        p.row = p.column = 0;
        p.message = QStringLiteral("供給表是空的，所以改用 TRAVONIK.CSV 的供給尺寸，但是 ") +
                    QString::fromStdString(chinese_message(e)) +
                    QStringLiteral("\n請在供給表中輸入供給長度。");
    } else if (e.file == settings_.order_name) {
        in_table(TableProblem::Place::order, order_table_, order, QStringLiteral("訂單"));
    } else if (e.file == settings_.stock_name || e.file == settings_.bars_name) {
        in_table(TableProblem::Place::stock, stock_table_, stock, QStringLiteral("供給表"));
    } else {
        p.message = QString::fromStdString(chinese_message(e));
    }
    return p;
}

TableProblems PlanWindow::table_problems(const TableText& order, const TableText& stock,
                                         bool for_run, bool* cancelled) {
    TableProblems problems = job_settings_problems();
    const QString typed = kerf_field_->text().trimmed();
    const std::string kerf = (typed.isEmpty() ? QStringLiteral("0") : typed).toStdString();
    // Saving alone plans nothing, so lengths in two units are only asked about before a run.
    // Each run asks again: the tables may have changed since the last answer.
    ReadOptions options{!for_run};
    for (;;) {
        try {
            // Each size must have stock for its longest piece, so that the cell is shown now.
            const PlanInput input =
                stock.empty() ? make_plan_input(order.rows, settings_.order_name,
                                                read_bar_list_stock(settings_), settings_.bars_name,
                                                kerf, options)
                              : make_plan_input(order.rows, settings_.order_name, stock.rows,
                                                settings_.stock_name, kerf, options);
            inputs_by_size(input);
            cost_decimals_ = input.cost_decimals;
            break;
        } catch (const PlanError& error) {
            const PlanErrorInfo& e = error.info();
            if (e.kind == PlanErrorKind::mixed_units && for_run && mixed_units_question_ &&
                problems.empty()) {
                if (const int row = order.table_row(e.row); row >= 0)
                    order_table_->select_cell(row, std::max(e.column - 1, 0));
                const QString question = QString::fromStdString(chinese_problem(e)) +
                                         QStringLiteral("。\n仍要照所寫的長度計算嗎？");
                if (mixed_units_question_(question)) {
                    options.mixed_units = true;
                    continue;
                }
                status_->setText(QString::fromStdString(chinese_message(e)));
                if (cancelled) *cancelled = true;
                return problems;
            }
            // Every problem the reader found, each a click away.
            for (const PlanErrorInfo& found : error.problems())
                problems.push_back(problem_of(found, order, stock));
            // The ones found beyond the list are counted at its end, a line without a cell.
            if (const std::string more = chinese_more_problems(error); !more.empty())
                problems.push_back(
                    {TableProblem::Place::none, -1, -1, QString::fromStdString(more),
                     static_cast<int>(error.problems_found() - error.problems().size())});
            break;
        }
    }
    if (problems.empty()) {
        settings_.kerf = kerf;
        settings_.mixed_units = for_run && options.mixed_units;
    }
    return problems;
}

PlanWindow::Saved PlanWindow::check_and_save(bool for_run) {
    const TableText order = order_text();
    const TableText stock = stock_text();
    if (!save_as_typed(order, stock)) return Saved::not_written;
    // The run reads the files as they were just written.
    settings_.order_encoding = order_source_.encoding;
    settings_.stock_encoding = stock_source_.encoding;
    bool cancelled = false;
    const TableProblems problems = table_problems(order, stock, for_run, &cancelled);
    // The settings are written only as they read: a bad one is listed, and kept in its field.
    if (std::none_of(problems.begin(), problems.end(), is_field_problem)) {
        if (!save_job_settings()) return Saved::not_written;
        mark_saved();
    }
    show_problems(problems);
    if (cancelled) return Saved::with_problems;
    if (!problems.empty() && for_run) {
        // The first problem is a click away already; a run says why it does not start.
        select_problem(problems.front());
        QString message = problems.front().message;
        if (problem_count(problems) > 1)
            message += QStringLiteral("\n（還有 %1 個問題，列在表格下方）")
                           .arg(problem_count(problems) - 1);
        status_->setText(message);
        show_failure(message);
    }
    if (!problems.empty()) return Saved::with_problems;
    return Saved::right;
}

bool PlanWindow::save_tables() {
    if (worker_.is_running()) return false;
    commit_edit();
    const Saved saved = check_and_save(false);
    if (saved == Saved::not_written) return false;
    if (problems_.empty()) {
        status_->setText(QStringLiteral("已儲存 ORDER.CSV 與 STOCK.CSV。"));
    } else {
        status_->setText(QStringLiteral("已照所輸入的內容儲存表格；還有 %1 個問題（列在表格下方），"
                                        "修正後才能計算：%2")
                             .arg(problem_count(problems_))
                             .arg(problems_.front().message));
    }
    return true;
}

void PlanWindow::mark_saved() {
    tables_changed_ = false;
    undo_->setClean();
}

void PlanWindow::show_problems(const TableProblems& problems) {
    problems_ = problems;
    std::vector<std::pair<int, int>> order_cells, stock_cells;
    for (const TableProblem& p : problems_) {
        if (p.place == TableProblem::Place::order) order_cells.emplace_back(p.row, p.column);
        if (p.place == TableProblem::Place::stock) stock_cells.emplace_back(p.row, p.column);
    }
    order_table_->mark_cells(order_cells);
    stock_table_->mark_cells(stock_cells);
    problem_list_->clear();
    for (const TableProblem& p : problems_) problem_list_->addItem(p.message);
    // As tall as its problems, up to five; it scrolls beyond.
    const int shown = std::clamp(static_cast<int>(problems_.size()), 1, 5);
    problem_list_->setFixedHeight(problem_list_->sizeHintForRow(0) * shown +
                                  2 * problem_list_->frameWidth() + 4);
    problem_list_->setVisible(!problems_.empty());
}

void PlanWindow::select_problem(const TableProblem& p) {
    const auto field = [](QLineEdit* f) {
        f->setFocus(Qt::OtherFocusReason);
        f->selectAll();
    };
    switch (p.place) {
        case TableProblem::Place::order:
            order_table_->select_cell(std::max(p.row, 0), std::max(p.column, 0));
            break;
        case TableProblem::Place::stock:
            stock_table_->select_cell(std::max(p.row, 0), std::max(p.column, 0));
            break;
        case TableProblem::Place::kerf_field:
            field(settings_fields_->kerf_field());
            break;
        case TableProblem::Place::offcut_field:
            field(settings_fields_->offcut_field());
            break;
        case TableProblem::Place::time_limit_field:
            field(settings_fields_->time_limit_field());
            break;
        case TableProblem::Place::gap_field:
            field(settings_fields_->gap_field());
            break;
        case TableProblem::Place::lap_field:
            field(settings_fields_->lap_field());
            break;
        case TableProblem::Place::setup_cost_field:
            field(settings_fields_->setup_cost_field());
            break;
        case TableProblem::Place::none:
            break;
    }
}

void PlanWindow::recheck_problems() {
    if (problems_.empty() || worker_.is_running()) return;
    show_problems(table_problems(order_text(), stock_text(), false, nullptr));
}

void PlanWindow::commit_edit() {
    // A cell being edited holds its text until it is committed.
    if (QWidget* editor = QApplication::focusWidget()) editor->clearFocus();
}

void PlanWindow::start_run() {
    if (worker_.is_running()) return;
    commit_edit();
    if (check_and_save(true) != Saved::right) return;
    const TableState stock_now = stock_table_->text_state();
    if (!worker_.start(settings_)) return;
    stock_at_run_ = stock_now;
    update_stock_after_offer();
    stale_->run_started();
    run_index_ = undo_->index();
    plan_button_->setEnabled(false);
    save_button_->setEnabled(false);
    stop_button_->setEnabled(true);
    stop_button_->setFocus();
    run_clock_.start();
    status_->setText(QStringLiteral("計算中…"));
}

void PlanWindow::stop_run() {
    if (!worker_.is_running()) return;
    worker_.request_stop();
    stop_button_->setEnabled(false);
    status_->setText(QStringLiteral("正在停止…"));
}

void PlanWindow::show_progress(const PlanSnapshot& snapshot) {
    if (!worker_.is_running() || !stop_button_->isEnabled()) return;
    const QString text = plan_progress_text(snapshot, cost_decimals_, run_clock_.elapsed() / 1000.0,
                                            settings_.time_limit);
    status_->setText(text);
}

// One tab of the result: the summary beside a scroll area that holds the bars drawn to scale and,
// under them, the cut list. size null: the job's totals, without drawings.
QWidget* PlanWindow::result_page(const QString& summary_html, const JobPlan& job,
                                 const JobSize* size) {
    auto* page = new QWidget(results_);
    auto* layout = new QHBoxLayout(page);
    auto* summary = new QLabel(summary_html, page);
    summary->setObjectName(QStringLiteral("SummaryLabel"));
    summary->setTextFormat(Qt::RichText);
    summary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (!size) {
        // The totals list bars per size and length: as long as the job has sizes.
        auto* scroll = new QScrollArea(page);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(summary);
        layout->addWidget(scroll, 1);
        return page;
    }
    layout->addWidget(summary, 0);
    auto* area = new QScrollArea(page);
    area->setObjectName(QStringLiteral("DrawingArea"));
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(area);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    if (size->setups.points.size() > 1) {
        // Patterns against cost, asked for with a setup cost or a cap: the summary's rows as a
        // plot, over the bars of the plan it chose.
        std::vector<QString> costs;
        for (const SetupPoint& p : size->setups.points)
            costs.push_back(QString::fromStdString(plain_decimal(p.cost, job.cost_decimals)) +
                            (job.priced ? QStringLiteral(" 元") : QStringLiteral(" mm")));
        auto* title = new QLabel(QStringLiteral("<b>切法種數與成本</b>"), content);
        title->setContentsMargins(8, 4, 8, 0);
        column->addWidget(title);
        column->addWidget(new TradeoffPlot(size->setups, std::move(costs), content), 0,
                          Qt::AlignLeft);
    }
    auto* drawing = new PlanDrawing(content);
    drawing->set_plan(size->plan, job.offcut);
    column->addWidget(drawing);
    auto* cuts = new QLabel(cut_list_html(job, *size), content);
    cuts->setObjectName(QStringLiteral("CutList"));
    cuts->setTextFormat(Qt::RichText);
    cuts->setTextInteractionFlags(Qt::TextSelectableByMouse);
    cuts->setContentsMargins(8, 0, 8, 8);
    column->addWidget(cuts);
    column->addStretch();
    area->setWidget(content);
    layout->addWidget(area, 1);
    return page;
}

void PlanWindow::show_outcome(const PlanOutcome& outcome) {
    outcome_ = outcome;
    const JobPlan& job = outcome_->job;
    while (results_->count() > 0) {
        QWidget* page = results_->widget(0);
        results_->removeTab(0);
        delete page;  // at once, so that nothing finds the old plan's controls
    }
    // An order without sizes is one plan, as before; a job of several sizes has its totals first.
    const bool by_size = shown_by_size(job);
    if (by_size && job.sizes.size() > 1)
        results_->addTab(result_page(summary_html(shown_rows(job_summary(job))), job, nullptr),
                         QStringLiteral("合計"));
    // Without a totals tab, the lots' figures follow the one size's summary.
    const bool totals_tab = by_size && job.sizes.size() > 1;
    for (const JobSize& s : job.sizes) {
        std::vector<SummaryRow> rows = size_summary(job, s);
        if (!totals_tab)
            for (SummaryRow& row : lot_summary(job)) rows.push_back(std::move(row));
        results_->addTab(result_page(summary_html(shown_rows(std::move(rows))), job, &s),
                         QString::fromStdString(size_title(s)));
    }
    results_->tabBar()->setVisible(by_size);
    hint_->hide();
    results_->show();
    stale_->plan_shown();
}

void PlanWindow::stop_and_quit(int signal) { pending_quit_.stop_and_quit(*this, worker_, signal); }

void PlanWindow::end_run(const QString& status) {
    if (pending_quit_.quit_if_asked()) return;
    plan_button_->setEnabled(true);
    save_button_->setEnabled(true);
    stop_button_->setEnabled(false);
    plan_button_->setFocus();
    status_->setText(status);
    update_file_buttons();
    emit run_ended();
}

void PlanWindow::update_file_buttons() {
    report_button_->setEnabled(file_exists(settings_.report_path));
    const bool tags = !settings_.tags_path.empty() && file_exists(settings_.tags_path);
    tags_button_->setEnabled(tags);
    tags_button_->setToolTip(
        tags ? QStringLiteral("以預設瀏覽器開啟每一捆鋼筋的標籤（含 QR 碼），可列印後貼在捆上")
             : QStringLiteral("還沒有 TAGS.HTML：計算下料計畫時會與報表一起寫出"));
    update_stock_after_offer();
}

void PlanWindow::open_report() {
    open_plan_file(settings_.report_path, QStringLiteral("PLAN.HTML"), QStringLiteral("報表"));
}

void PlanWindow::open_tags() {
    open_plan_file(settings_.tags_path, QStringLiteral("TAGS.HTML"), QStringLiteral("標籤"));
}

void PlanWindow::open_plan_file(const fs::path& path, const QString& file, const QString& what) {
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(path.string()));
    if (path.empty() || !file_exists(path)) {
        update_file_buttons();
        show_failure(QStringLiteral("還沒有 %1；請先計算下料計畫。").arg(file));
        return;
    }
    if (!url_opener_ || !url_opener_(url))
        show_failure(QStringLiteral("無法開啟瀏覽器；%1在 ").arg(what) + url.toLocalFile());
}

void PlanWindow::show_failure(const QString& message) {
    if (failure_notice_) failure_notice_(message);
}

void PlanWindow::closeEvent(QCloseEvent* event) {
    if (worker_.is_running()) {
        // Closing stops a run (the tables were saved when it began; the old plan files stay),
        // and the worker waits only so long for it.
        worker_.request_stop();
        save_layout();
        event->accept();
        return;
    }
    commit_edit();
    if (tables_changed_ && !pending_quit_.asked() && unsaved_question_) {
        switch (unsaved_question_()) {
            case UnsavedAnswer::save:
                // The tables are saved as typed, problems and all; a setting that does not read
                // is not written, and stays in its field.
                if (!save_tables() ||
                    std::any_of(problems_.begin(), problems_.end(), is_field_problem)) {
                    event->ignore();
                    return;
                }
                break;
            case UnsavedAnswer::discard:
                break;
            case UnsavedAnswer::cancel:
                event->ignore();
                return;
        }
    }
    save_layout();
    event->accept();
}

}  // namespace rebarcut
