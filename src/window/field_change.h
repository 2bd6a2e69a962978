#pragma once

#include <QString>
#include <QUndoCommand>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace rebarcut {

/// One step of the undo history: a setting's field typed in. Typing on in the same field adds to
/// the step, as a spreadsheet's cell is one step however many keys it took. Made before it is
/// pushed; undo and redo put the text back and tell restored.
class FieldChange : public QUndoCommand {
public:
    using Restored = std::function<void(QLineEdit*)>;
    FieldChange(QLineEdit* field, QString before, QString after, Restored restored);

    void undo() override;
    void redo() override;
    int id() const override { return 1; }
    bool mergeWith(const QUndoCommand* other) override;

private:
    QLineEdit* field_;
    QString before_, after_;
    Restored restored_;
    bool done_ = true;
};

/// One step of the undo history: a setting's check box clicked. Made before it is pushed; undo
/// and redo set the box back and tell restored.
class SwitchChange : public QUndoCommand {
public:
    using Restored = std::function<void(QCheckBox*)>;
    SwitchChange(QCheckBox* box, bool after, Restored restored);

    void undo() override;
    void redo() override;

private:
    QCheckBox* box_;
    bool after_;
    Restored restored_;
    bool done_ = true;
};

/// One step of the undo history: a setting's choice changed. Made before it is pushed; undo and
/// redo choose again and tell restored.
class ChoiceChange : public QUndoCommand {
public:
    using Restored = std::function<void(QComboBox*)>;
    ChoiceChange(QComboBox* box, int before, int after, Restored restored);

    void undo() override;
    void redo() override;

private:
    QComboBox* box_;
    int before_, after_;
    Restored restored_;
    bool done_ = true;
};

}  // namespace rebarcut
