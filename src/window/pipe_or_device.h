#pragma once

// The window reads its folder's files as it opens, where nothing could stop a wait: a file that
// is a named pipe or a device (which may never be written to) is refused, not read.

#include <QString>
#include <string>

namespace rebarcut {

/// The status line's words for a file of the folder that is a named pipe or a device.
inline QString pipe_or_device_problem(const std::string& name) {
    return QStringLiteral(
               "%1 不是一般檔案（是具名管道或裝置），開啟視窗時不讀取，也不會寫入；請換成一般"
               "檔案後重新開啟視窗。")
        .arg(QString::fromStdString(name));
}

}  // namespace rebarcut
