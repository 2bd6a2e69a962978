#pragma once

#include <QFont>
#include <QString>

namespace rebarcut {

/// The face the window's captions name.
inline const QString kai_face = QStringLiteral("\u6A19\u6977\u9AD4");

/// The captions' font: 標楷體 at 9.75 pt, weight 400; an installed Kai face stands in for it.
QFont label_font();

/// The button's font: 標楷體 at 15.75 pt, weight 700.
QFont button_font();

/// The plan window's font: the desktop's font for Latin text and digits, with a Traditional
/// Chinese face for the rest (a Kai face where no sans-serif one is installed).
QFont plan_font();

/// The family that draws Traditional Chinese text in font.
QString chinese_family(const QFont& font);

/// Whether the face that draws font's Chinese text has a bold of its own.
bool has_real_bold(const QFont& font);

}  // namespace rebarcut
