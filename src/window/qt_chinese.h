#pragma once

class QCoreApplication;

namespace rebarcut {

/// Installs Qt's own Traditional Chinese wording (qtbase_zh_TW from Qt's translations folder,
/// Debian's qt6-translations-l10n) for the texts Qt draws itself: the context menu of a text
/// field, dialogs' standard buttons, the colour and file dialogs. Both windows speak Chinese
/// whatever the desktop's language. Returns false, and Qt keeps its English, when the
/// translation is not installed; our own message boxes word their buttons themselves either way.
bool install_qt_chinese(QCoreApplication& application);

}  // namespace rebarcut
