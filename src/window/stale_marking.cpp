#include "window/stale_marking.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QWidget>

namespace rebarcut {

namespace {

// A pale layer over the result: faint enough that the plan reads as not current, clear enough
// to still compare with. It lets the mouse through, so the plan can still be scrolled. (A
// graphics effect on the result would grey it too, but draws its scroll area's viewport wrong.)
class Veil : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), QColor(238, 238, 238, 200));
    }
};

}  // namespace

StaleMarking::StaleMarking(QWidget* result) : QObject(result), result_(result) {
    // Beside the result, not in it, over it.
    veil_ = new Veil(result->parentWidget());
    veil_->setObjectName(QStringLiteral("StaleVeil"));
    veil_->setAttribute(Qt::WA_TransparentForMouseEvents);
    veil_->hide();
    notice_ = new QLabel(result->parentWidget());
    notice_->setObjectName(QStringLiteral("StaleNotice"));
    notice_->setStyleSheet(
        QStringLiteral("QLabel { background: #fff4c2; color: #8a1c00; border: 1px solid #c8a000;"
                       " padding: 4px 12px; font-weight: bold; }"));
    notice_->hide();
    result->installEventFilter(this);
}

void StaleMarking::edited(const QString& why) {
    ++edits_;
    last_why_ = why;
    if (plan_shown_) mark(why);
}

void StaleMarking::run_started() { edits_at_run_ = edits_; }

void StaleMarking::plan_shown() {
    plan_shown_ = true;
    if (edits_ != edits_at_run_) {
        mark(last_why_);
    } else {
        clear();
    }
    for (QAbstractScrollArea* area : result_->findChildren<QAbstractScrollArea*>()) {
        area->verticalScrollBar()->setValue(0);
        area->horizontalScrollBar()->setValue(0);
    }
}

void StaleMarking::plan_read_back(bool follows_tables, const QString& why) {
    plan_shown_ = true;
    edits_at_run_ = edits_;
    if (follows_tables) {
        clear();
    } else {
        mark(why);
    }
}

void StaleMarking::back_to_plan() {
    if (!plan_shown_) return;
    edits_at_run_ = edits_;
    clear();
}

void StaleMarking::mark(const QString& why) {
    stale_ = true;
    notice_->setText(why);
    place_over_result();
    veil_->show();
    veil_->raise();
    notice_->show();
    notice_->raise();
}

void StaleMarking::clear() {
    stale_ = false;
    veil_->hide();
    notice_->hide();
}

void StaleMarking::place_over_result() {
    const QRect area = result_->geometry();
    veil_->setGeometry(area);
    notice_->adjustSize();
    notice_->move(area.center().x() - notice_->width() / 2,
                  area.top() + notice_->fontMetrics().height());
}

bool StaleMarking::eventFilter(QObject* watched, QEvent* event) {
    if (watched == result_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        place_over_result();
    return QObject::eventFilter(watched, event);
}

}  // namespace rebarcut
