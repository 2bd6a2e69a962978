#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QString>

class QWidget;

namespace rebarcut {

/// The message boxes of both windows, in Traditional Chinese: each box bears its window's title
/// and words its buttons itself (是 / 否, 確定, 儲存 / 不儲存 / 取消), so that no English shows
/// even where Qt's own translation is missing. Each waits for the answer (a modal box).

/// Tells of a failure or a problem; one button, 確定.
void show_warning(QWidget* parent, const QString& message);

/// Asks a yes-or-no question, 是 / 否, with 否 the default; true for 是. Escape answers 否.
/// While it waits, *open_box (when given) points at the box, so that the caller can take the
/// question away (reject() answers 否) when it no longer applies.
bool ask_yes_no(QWidget* parent, const QString& question,
                QPointer<QMessageBox>* open_box = nullptr);

/// Asks whether to go on, go_on / 取消, with 取消 the default; true for go_on.
bool ask_go_on(QWidget* parent, const QString& question,
               const QString& go_on = QStringLiteral("繼續"));

/// What to do with changes that are not saved.
enum class SaveAnswer { save, discard, cancel };

/// Asks whether to save changes, 儲存 / 不儲存 / 取消, with 儲存 the default and Escape 取消.
SaveAnswer ask_save_discard_cancel(QWidget* parent, const QString& question);

}  // namespace rebarcut
