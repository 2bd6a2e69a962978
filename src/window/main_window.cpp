#include "window/main_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <chrono>

#include "window/caption_button.h"
#include "window/counter_box.h"
#include "report/error_message.h"
#include "window/message_box.h"
#include "window/window_fonts.h"
#include "window/write_question.h"

namespace rebarcut {

namespace {

const QString window_caption = QStringLiteral("裁切組合");

// How long closing waits for a stopped run to end before the window hides and lets it finish.
constexpr std::chrono::milliseconds stop_wait_bound{2000};

QLabel* make_label(const QString& name, const QString& caption, const QRect& place,
                   QWidget* parent) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setFont(label_font());
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(place);
    return label;
}

CounterBox* make_box(const QString& name, const QRect& place, QWidget* parent) {
    auto* box = new CounterBox(parent);
    box->setObjectName(name);
    box->setGeometry(place);
    return box;
}

Value valid_value(std::uint64_t valid) {
    return valid == 0 ? Value::empty() : Value(static_cast<double>(valid));
}

}  // namespace

MainWindow::MainWindow(RunSettings settings, QWidget* parent)
    : QWidget(parent), settings_(std::move(settings)), ask_above_bytes_(ask_above_bytes) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(window_caption);
    // Absolute places in pixels at 96 dpi; nothing follows a change of the window's size.
    // Made in tab order, which is also Qt's focus chain.
    run_button_ = new CaptionButton(QStringLiteral("鋼筋裁切組合計算"), this);
    run_button_->setObjectName(QStringLiteral("Command1"));
    run_button_->setFont(button_font());
    run_button_->setGeometry(16, 152, 265, 57);
    run_button_->setAutoDefault(false);
    total_box_ = make_box(QStringLiteral("Picture1"), {144, 8, 137, 25}, this);
    total_caption_ = make_label(QStringLiteral("Label1"), QStringLiteral("總體裁切組合數目"),
                                {16, 16, 121, 25}, this);
    examined_caption_ = make_label(QStringLiteral("Label2"), QStringLiteral("目前計算組合數目"),
                                   {16, 64, 121, 25}, this);
    examined_box_ = make_box(QStringLiteral("Picture2"), {144, 56, 137, 25}, this);
    valid_caption_ = make_label(QStringLiteral("Label3"), QStringLiteral("有效裁切組合數目"),
                                {16, 112, 113, 25}, this);
    valid_box_ = make_box(QStringLiteral("Picture3"), {144, 104, 137, 25}, this);
    setTabOrder(run_button_, total_box_);
    setTabOrder(total_box_, examined_box_);
    setTabOrder(examined_box_, valid_box_);
    resize(294, 217);
    run_button_->setFocus();

    failure_notice_ = [this](const QString& message) { show_warning(this, message); };
    stop_question_ = [this] {
        // A run that ends while the question is open takes it away (see end_run).
        return ask_yes_no(this,
                          QStringLiteral("計算仍在進行中。要停止計算並關閉視窗嗎？\n"
                                         "停止後，原有的解答檔 MORVA.SLU 維持原狀。"),
                          &stop_box_);
    };

    write_question_ = [this](const Forecast& forecast) {
        return ask_go_on(this, QString::fromStdString(write_question_text(forecast)));
    };

    connect(run_button_, &QPushButton::clicked, this, &MainWindow::start_run);
    connect(&worker_, &SearchWorker::write_question, this, [this](const Forecast& forecast) {
        // A stop asked for meanwhile (closing, a signal) has answered already.
        const bool asked = !pending_quit_.asked() && !closing_;
        worker_.answer(asked && (!write_question_ || write_question_(forecast)));
    });
    connect(&worker_, &SearchWorker::progress_polled, this, &MainWindow::show_progress);
    connect(&worker_, &SearchWorker::run_completed, this, [this](const RunCounts& counts) {
        show_final(counts);
        end_run();
        if (pending_quit_.quit_if_asked()) {
        } else if (closing_) {
            close();
        }
    });
    connect(&worker_, &SearchWorker::run_failed, this, [this](const ErrorInfo& info) {
        end_run();
        // A stop was asked for on closing; the user knows.
        if (pending_quit_.quit_if_asked()) {
        } else if (closing_) {
            close();
        } else if (info.kind != ErrorKind::stopped) {
            show_failure(QString::fromStdString(chinese_message(info)));
        }
    });
    connect(&worker_, &SearchWorker::run_broke, this, [this](const QString&) {
        end_run();
        // What broke is no run error and has no Chinese wording; its English went to stderr.
        if (pending_quit_.quit_if_asked()) {
        } else if (closing_) {
            close();
        } else {
            show_failure(QStringLiteral("計算因未預期的內部錯誤而失敗，解答檔維持原狀"));
        }
    });
}

MainWindow::~MainWindow() = default;

void MainWindow::start_run() {
    if (!worker_.start(settings_, ask_above_bytes_)) return;
    button_had_focus_ = run_button_->hasFocus();
    run_button_->setEnabled(false);
}

void MainWindow::show_progress(const ProgressSnapshot& snapshot) {
    if (snapshot.total) total_box_->show_value(*snapshot.total);
    if (snapshot.examined) examined_box_->show_value(*snapshot.examined);
    if (snapshot.valid > 0) valid_box_->show_value(valid_value(snapshot.valid));
}

void MainWindow::show_final(const RunCounts& counts) {
    total_box_->clear();
    examined_box_->clear();
    valid_box_->clear();
    total_box_->print(counts.total);
    examined_box_->print(counts.examined);
    valid_box_->print(valid_value(counts.valid));
}

void MainWindow::end_run() {
    // The question whether to stop is no longer true to what happened: the run has ended.
    if (stop_box_) stop_box_->reject();
    run_button_->setEnabled(true);
    // Disabling the button moved the focus on; give it back as a run left it.
    if (button_had_focus_) run_button_->setFocus();
    emit run_ended();
}

void MainWindow::show_failure(const QString& message) {
    if (failure_notice_) failure_notice_(message);
}

void MainWindow::stop_and_quit(int signal) { pending_quit_.stop_and_quit(*this, worker_, signal); }

void MainWindow::closeEvent(QCloseEvent* event) {
    if (closing_ && worker_.is_running()) {
        event->ignore();  // already stopping; it closes when the run ends
        return;
    }
    if (!worker_.is_running()) {
        event->accept();
        return;
    }
    if (!stop_question_ || !stop_question_() || !worker_.is_running()) {
        // Not to stop; or the run ended while the question was open, so that what it said no
        // longer holds: the window stays and shows how the run ended.
        event->ignore();
        return;
    }
    worker_.request_stop();
    // Every wait of a run answers a stop at once; should the system still hold it (a dead
    // network disk), the window is hidden and closes when the run ends, never frozen.
    if (worker_.wait_for(stop_wait_bound)) {
        event->accept();
        return;
    }
    closing_ = true;
    hide();
    event->ignore();
}

}  // namespace rebarcut
