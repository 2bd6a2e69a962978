#include "window/field_change.h"

#include <QCheckBox>
#include <QComboBox>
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
    if (done_) return;
    field_->setText(after_);
    done_ = true;
    restored_(field_);
}

bool FieldChange::mergeWith(const QUndoCommand* other) {
    const auto* next = static_cast<const FieldChange*>(other);
    if (next->field_ != field_) return false;
    after_ = next->after_;
    return true;
}

SwitchChange::SwitchChange(QCheckBox* box, bool after, Restored restored)
    : QUndoCommand(box->text()), box_(box), after_(after), restored_(std::move(restored)) {}

void SwitchChange::undo() {
    box_->setChecked(!after_);
    done_ = false;
    restored_(box_);
}

void SwitchChange::redo() {
    if (done_) return;
    box_->setChecked(after_);
    done_ = true;
    restored_(box_);
}

ChoiceChange::ChoiceChange(QComboBox* box, int before, int after, Restored restored)
    : QUndoCommand(box->itemText(after)),
      box_(box),
      before_(before),
      after_(after),
      restored_(std::move(restored)) {}

void ChoiceChange::undo() {
    box_->setCurrentIndex(before_);
    done_ = false;
    restored_(box_);
}

void ChoiceChange::redo() {
    if (done_) return;
    box_->setCurrentIndex(after_);
    done_ = true;
    restored_(box_);
}

}  // namespace rebarcut
