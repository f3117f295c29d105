#pragma once
#include <QByteArray>
#include <QString>

#include "ui/shell/preview_location.h"

namespace valtrove {

// Writes the preview file `name` holding `bytes` and returns the path
// written. The file goes into location.fileFolder; where that folder cannot
// take it (it is not writable, or a file of that name belongs to another
// account) it goes into location.userFolder instead, when one is set.
//
// The bytes are written to a new file beside the target and renamed over it:
// a link of that name is replaced, never followed, and a file of another
// account is never written. Throws std::runtime_error "Cannot create file
// <path>", naming the path in fileFolder, when no place takes the file.
QString WritePreviewFile(const PreviewLocation& location, const QString& name,
                         const QByteArray& bytes);

// Removes the preview file at `path` unless it belongs to another account
// (or is a folder); the user's preview folder goes too once it is empty.
void RemovePreviewFile(const QString& path);

// Removes every preview file this process has written and not removed yet.
void RemoveAllPreviewFiles();

// Removes what copies of the program that were killed left: the preview
// files and their temporaries in location's folders, and the browser view's
// copies of large pages ("valtrove-page-XXXXXX.htm") in the temporary
// folder. Only plain files of this account that the program names so and
// that no running copy holds (each holds its files locked) go; links are
// never followed.
void RemoveStalePreviewFiles(const PreviewLocation& location);

// True when the file at `path` lies in location.baseFolder, so it can be
// shown as it is, with its own address as base.
bool InBaseFolder(const PreviewLocation& location, const QString& path);

}  // namespace valtrove
