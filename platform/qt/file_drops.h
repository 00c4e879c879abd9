// Files dropped on the player's dialog: what a drag brings, and its opening
// as a file confirmed in the dialog's Open dialog.
#pragma once

#include <optional>

#include <QString>

#include "winapi.h"

class QMimeData;
class QObject;
class QUrl;

namespace sonvara::qt {

// The file `url` names to open: a local file that is no folder.
std::optional<QString> FileToOpen(const QUrl& url);

// The file a drag brings to open: its first URL, when that names a local
// file that is no folder; nothing for anything else.
std::optional<QString> DroppedFile(const QMimeData* data);

// Whether `dialog` opens a file dropped on it: only the player's dialog does,
// and only while a user could click it.
bool TakesDroppedFiles(HWND dialog);

// Once the drop has ended (its source is not kept waiting for the open),
// opens `file` as a file confirmed in `dialog`'s Open dialog; nothing when
// `context` is gone by then.
void OpenDroppedFileLater(QObject* context, HWND dialog, const QString& file);

}  // namespace sonvara::qt
