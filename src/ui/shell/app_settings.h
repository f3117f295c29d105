#pragma once
// What the program remembers between runs, in the user's configuration
// folder through QSettings: the last folder of each kind of file dialog, the
// recently used projects and the windows' places and sizes.

#include <QString>
#include <QStringList>

class QWidget;

namespace valtrove {

enum class FolderKind { Projects, Pages, Import, Site };

// The folder the last file of this kind was chosen in; empty before that.
QString LastFolder(FolderKind kind);
// Remembers the folder of `filePath` for dialogs of this kind.
void RememberFolder(FolderKind kind, const QString& filePath);
// Remembers `folder` itself (a folder chosen, not a file in it).
void RememberChosenFolder(FolderKind kind, const QString& folder);

inline constexpr int MaxRecentProjects = 8;
// Absolute paths, most recent first; at most MaxRecentProjects.
QStringList RecentProjects();
// Puts `path` first (once), dropping the oldest beyond the limit.
void AddRecentProject(const QString& path);
void RemoveRecentProject(const QString& path);

// The window's place and size under `key`; RestoreWindowGeometry leaves the
// window as it is and returns false when nothing was remembered.
void SaveWindowGeometry(const QString& key, const QWidget* window);
bool RestoreWindowGeometry(const QString& key, QWidget* window);

}  // namespace valtrove
