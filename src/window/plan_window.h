#pragma once

#include <QElapsedTimer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "order/job_settings.h"
#include "order/plan_settings.h"
#include "report/job_summary.h"
#include "report/run_plan.h"
#include "window/message_box.h"
#include "window/pending_quit.h"
#include "window/plan_worker.h"
#include "window/shown_table.h"
#include "window/table_change.h"
#include "window/table_problem.h"

class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QTimer;
class QPushButton;
class QScrollArea;
class QSettings;
class QSplitter;
class QUndoStack;
class QTabWidget;

namespace rebarcut {

class FindReplaceDialog;
class JobSettingsFields;
class PlanDrawing;
class PlanTable;
class StaleMarking;

/// The plan window: the order and the stock as tables, the kerf, a button that saves them and
/// runs the plan beside the window, and the plan's summary and bars. A front end only: the tables
/// are read, checked and saved, and the plan found and written, by the plan code that the
/// command line uses.
class PlanWindow : public QWidget {
    Q_OBJECT

public:
    /// Shows a failure or a problem in the tables to the user.
    using FailureNotice = std::function<void(const QString& message)>;
    /// Opens a file in the desktop's default program; false when it could not.
    using UrlOpener = std::function<bool(const QUrl& url)>;
    /// What to do with tables changed since they were loaded or saved, on closing.
    using UnsavedAnswer = SaveAnswer;
    using UnsavedQuestion = std::function<UnsavedAnswer()>;
    /// Whether to plan an order whose lengths look like two units as typed (仍要計算 / 取消).
    using MixedUnitsQuestion = std::function<bool(const QString& message)>;

    /// A table as the plan's reader sees it, and where its rows are in the table.
    struct TableText;

    explicit PlanWindow(PlanSettings settings, QWidget* parent = nullptr);
    ~PlanWindow() override;

    /// Replaces the message box (tests record the messages).
    void set_failure_notice(FailureNotice notice) { failure_notice_ = std::move(notice); }
    /// Replaces the desktop's opening of PLAN.HTML (tests record the address).
    void set_url_opener(UrlOpener opener) { url_opener_ = std::move(opener); }
    /// Replaces the question asked on closing with unsaved tables.
    void set_unsaved_question(UnsavedQuestion question) { unsaved_question_ = std::move(question); }
    /// Replaces the question asked before planning lengths that look like metres among
    /// millimetres.
    void set_mixed_units_question(MixedUnitsQuestion question) {
        mixed_units_question_ = std::move(question);
    }
    /// Whether to replace the stock table by STOCK-AFTER.CSV; the message says what it replaces
    /// and how to go back. Tests record it.
    using StockAfterQuestion = std::function<bool(const QString& message)>;
    void set_stock_after_question(StockAfterQuestion question) {
        stock_after_question_ = std::move(question);
    }
    /// Replaces what a run does (tests put in a slow or stuck run).
    void set_job(PlanWorker::Job job) { worker_.set_job(std::move(job)); }

    bool is_running() const { return worker_.is_running(); }
    /// The plan shown, from the last run that completed.
    const std::optional<PlanOutcome>& outcome() const { return outcome_; }

    /// Checks the tables, saves them and starts a run; a problem selects its cell and is shown.
    void start_run();
    /// Checks and saves the tables without a run; false, with the problem shown, when they are
    /// not right.
    bool save_tables();
    /// Whether the tables changed since they were loaded or saved.
    bool tables_changed() const { return tables_changed_; }
    /// Asks the run to stop; the old plan files stay.
    void stop_run();
    /// Opens PLAN.HTML in the default browser.
    void open_report();
    /// Opens TAGS.HTML, the bundle tags, in the default browser.
    void open_tags();
    /// Offers STOCK-AFTER.CSV, the stock the last plan leaves, as the stock table: asks first
    /// (what it replaces, how to go back), then replaces the table as one step of the history.
    /// False when it is not offered, the file does not read, or the user says no.
    bool take_stock_after();
    /// Whether STOCK-AFTER.CSV is offered as the stock (its button enabled).
    bool stock_after_offered() const;
    /// Fills the tables from ORDER.CSV and STOCK.CSV of the data folder, where they exist.
    void load_tables();
    /// Keeps the window's size and its splits in settings (the user's, as Qt keeps them): they
    /// are restored now and saved when the window closes.
    void keep_layout_in(std::unique_ptr<QSettings> settings);
    /// Ends the program for a signal: stops the run that goes on (the old plan files stay) and
    /// quits with 128 + signal once it has ended.
    void stop_and_quit(int signal);

signals:
    /// A run has ended, completed or not, and the window is idle again.
    void run_ended();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The constructor's steps.
    void make_tables();
    void make_actions_row();
    QLabel* status_line();
    void make_result_area();
    void lay_out();
    void make_edit_commands();
    void make_questions();
    void connect_run();

    void tables_edited();
    void save_layout();
    /// The table that has the focus, else the one last edited.
    PlanTable* edited_table() const;
    void update_totals();
    /// The fields' texts as the history's last step left them.
    void remember_field_texts();
    /// The settings' fields, every one a step of the history when typed in.
    std::vector<QLineEdit*> setting_fields() const;
    void field_typed(QLineEdit* field);
    void field_restored(QLineEdit* field);

    void show_progress(const PlanSnapshot& snapshot);
    void show_outcome(const PlanOutcome& outcome);
    QWidget* result_page(const QString& summary_html, const JobPlan& job, const JobSize* size);
    void end_run(const QString& status);
    void show_failure(const QString& message);
    enum class Saved { not_written, with_problems, right };
    TableText order_text() const;
    TableText stock_text() const;
    /// Saves the tables as typed, then checks them and the settings with the plan's reader,
    /// listing what is wrong; for a run, lengths that look like two units are asked about (and
    /// then planned as typed when the user says so). The settings are saved when they read.
    Saved check_and_save(bool for_run);
    /// Writes the tables whatever they hold; false, with the problem shown, when they cannot be
    /// written (or must not be: a file that could not be read).
    bool save_as_typed(const TableText& order, const TableText& stock);
    /// The problems of the tables and the kerf as the plan's reader finds them, after those of
    /// the other settings; none when they make a plan. cancelled: a run's question answered no.
    TableProblems table_problems(const TableText& order, const TableText& stock, bool for_run,
                                 bool* cancelled);
    TableProblem problem_of(const PlanErrorInfo& error, const TableText& order,
                            const TableText& stock) const;
    /// Lists the problems under the tables and marks their cells.
    void show_problems(const TableProblems& problems);
    /// Goes to the problem's cell or field.
    void select_problem(const TableProblem& problem);
    /// The tables and settings are as the files hold them.
    void mark_saved();
    /// Reads the tables again while problems are listed, so that a fixed one goes.
    void recheck_problems();
    void update_file_buttons();
    void open_plan_file(const std::filesystem::path& path, const QString& file,
                        const QString& what);
    // STOCK-AFTER.CSV offered as the next stock (plan_window_stock_after.cpp).
    void update_stock_after_offer();
    void offer_stock_after_on_open();
    void offer_stock_after_of_run(const PlanOutcome& outcome);
    void commit_edit();
    // The settings of the job in PLAN.INI (plan_window_settings.cpp).
    void load_job_settings();
    TableProblems job_settings_problems() const;
    bool save_job_settings();
    // The last plan, read back from PLAN.CSV when the window opens (plan_window_last_plan.cpp).
    void show_last_plan();
    /// The summary's rows as shown: a plan read back shows no row PLAN.CSV cannot tell.
    std::vector<SummaryRow> shown_rows(std::vector<SummaryRow> rows) const;

    PlanSettings settings_;
    PlanWorker worker_;
    PlanTable* order_table_;
    PlanTable* stock_table_;
    JobSettingsFields* settings_fields_;
    QLineEdit* kerf_field_;
    QPushButton* plan_button_;
    QPushButton* save_button_;
    QPushButton* stop_button_;
    QPushButton* report_button_;
    QPushButton* tags_button_;
    QPushButton* stock_after_button_;  ///< under the stock table
    /// The plan shown wrote STOCK-AFTER.CSV and it was not taken since (or, as the window
    /// opens, it is newer than STOCK.CSV).
    bool stock_after_fresh_ = false;
    int tag_form_index_ = 0;                 ///< the tags' form as the history's last step left it
    TableState stock_at_run_;                ///< the stock table as the last run started
    TableState stock_at_plan_;               ///< the stock table STOCK-AFTER.CSV was planned from
    std::optional<TableState> taken_stock_;  ///< the stock table as STOCK-AFTER.CSV made it
    StockAfterQuestion stock_after_question_;
    QLabel* status_ = nullptr;
    QUndoStack* undo_;  ///< every edit of the tables and the fields
    std::map<QLineEdit*, QString> field_texts_;
    QLabel* order_totals_;
    QGroupBox* order_box_;
    QGroupBox* stock_box_;
    QGroupBox* result_box_;
    QSplitter* table_split_;  ///< the order beside the stock
    QSplitter* main_split_;   ///< the tables over the plan
    QHBoxLayout* actions_row_;
    QTimer* totals_timer_;
    FindReplaceDialog* find_dialog_;
    PlanTable* last_table_ = nullptr;
    int run_index_ = -1;   ///< the history's step when the run began
    int plan_index_ = -1;  ///< the step whose tables the plan shown is of; -1 for none known
    std::unique_ptr<QSettings> layout_settings_;
    QListWidget* problem_list_;  ///< under the tables
    QTimer* recheck_timer_;
    QTabWidget* results_;  ///< the job's totals, then a tab for each size
    QLabel* hint_;         ///< before the first plan
    StaleMarking* stale_;
    QElapsedTimer run_clock_;
    std::optional<PlanOutcome> outcome_;
    int cost_decimals_ = 0;  ///< of the tables the run was started with, for its progress
    PendingQuit pending_quit_;
    FailureNotice failure_notice_;
    UrlOpener url_opener_;
    UnsavedQuestion unsaved_question_;
    MixedUnitsQuestion mixed_units_question_;
    TableSource order_source_;
    TableSource stock_source_;
    TableProblems problems_;  ///< listed under the tables, their cells marked
    bool tables_changed_ = false;
    JobSettings saved_job_;      ///< what PLAN.INI holds, as read or last written
    bool job_file_bad_ = false;  ///< PLAN.INI could not be read: the next save rewrites it
    bool read_back_ = false;     ///< the plan being shown is read back from PLAN.CSV
};

}  // namespace rebarcut
