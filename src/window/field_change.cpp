/*
 * Undo commands for a text field and for an integer setting. Each holds the values before and
 * after, and done_ tells whether the change is in effect.
 */
#include "window/field_change.h"

#include <QLineEdit>

namespace rebarcut {

FieldChange::FieldChange(QLineEdit* field, QString before, QString after, Restored restored)
    : QUndoCommand(QStringLiteral("輸入")),
      field_(field),
      before_(std::move(before)),
      after_(std::move(after)),
      restored_(std::move(restored)) {}

void FieldChange::undo() {
    field_->setText(before_);
    done_ = false;
    restored_(field_);
}

void FieldChange::redo() {
    // QUndoStack::push calls redo at once; with done_ set, the field is left alone.
    if (done_) return;
    field_->setText(after_);
    done_ = true;
    restored_(field_);
}

bool FieldChange::mergeWith(const QUndoCommand* other) {
    const auto* next = static_cast<const FieldChange*>(other);
    if (next->field_ != field_) return false;
    // Keeping before_ makes one undo span both edits: "1" to "12", then "12" to "123", becomes "1"
    // to "123".
    after_ = next->after_;
    return true;
}

SettingChange::SettingChange(const QString& text, int before, int after, Set set)
    : QUndoCommand(text), before_(before), after_(after), set_(std::move(set)) {}

void SettingChange::undo() {
    set_(before_);
    done_ = false;
}

void SettingChange::redo() {
    if (done_) return;
    set_(after_);
    done_ = true;
}

}  // namespace rebarcut
