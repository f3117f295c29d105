#pragma once
#include <QByteArray>
#include <QString>
#include <stdexcept>

#include "ui/shell/preview_location.h"

namespace valtrove {

// A preview file that no place would take: the file tried last and why, in
// the system's words. what() is "Cannot create file <path>: <reason>".
class PreviewWriteError : public std::runtime_error {
public:
    PreviewWriteError(const QString& path, const QString& reason);
    QString path() const { return m_path; }
    QString folder() const;
    QString reason() const { return m_reason; }

private:
    QString m_path;
    QString m_reason;
};

// Writes the preview file `name` holding `bytes` and returns the path
// written. The file goes into location.fileFolder; where that folder cannot
// take it (it is not writable or full, or a file of that name belongs to
// another account) it goes into location.userFolder instead, when one is
// set.
//
// The bytes are written to a new file beside the target and renamed over it:
// a link of that name is replaced, never followed, and a file of another
// account is never written. A write that fails leaves the file as it was and
// no new file behind. Throws PreviewWriteError when no place takes the file,
// naming the last place tried (the user's folder when there is one) and its
// reason.
QString WritePreviewFile(const PreviewLocation& location, const QString& name, const QByteArray& bytes);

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
