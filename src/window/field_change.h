#pragma once

#include <QString>
#include <QUndoCommand>
#include <functional>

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

/// One step of the undo history: a setting's check box clicked or choice made, its value a
/// number (0 or 1, the choice's index). Made before it is pushed; undo and redo put the value
/// back with set.
class SettingChange : public QUndoCommand {
public:
    using Set = std::function<void(int value)>;
    SettingChange(const QString& text, int before, int after, Set set);

    void undo() override;
    void redo() override;

private:
    int before_, after_;
    Set set_;
    bool done_ = true;
};

}  // namespace rebarcut
