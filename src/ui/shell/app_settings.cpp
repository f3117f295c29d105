/*
 * Reads and writes the settings through a short-lived QSettings object in each function, so
 * nothing is cached here. QSettings() finds its file by the organization and application names, so
 * these must be set before the first call. The recent list is handled as a whole: it is read
 * through RecentProjects(), changed in memory and stored again.
 */
#include "ui/shell/app_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QWidget>

namespace valtrove {

namespace {

QString folderKey(FolderKind kind)
{
    switch (kind) {
    case FolderKind::Projects:
        return QStringLiteral("folders/projects");
    case FolderKind::Pages:
        return QStringLiteral("folders/pages");
    case FolderKind::Import:
        return QStringLiteral("folders/import");
    case FolderKind::Site:
        return QStringLiteral("folders/site");
    }
    return QString();
}

const QString RecentKey = QStringLiteral("recentProjects");

void storeRecent(const QStringList& paths) { QSettings().setValue(RecentKey, paths); }

}  // namespace

QString LastFolder(FolderKind kind) { return QSettings().value(folderKey(kind)).toString(); }

void RememberFolder(FolderKind kind, const QString& filePath)
{
    if (filePath.isEmpty())
        return;
    // The last part of the path is dropped: "/a/b/c.txt" stores "/a/b", while
    // RememberChosenFolder() would keep the whole path.
    QSettings().setValue(folderKey(kind), QFileInfo(filePath).absolutePath());
}

void RememberChosenFolder(FolderKind kind, const QString& folder)
{
    if (folder.isEmpty())
        return;
    QSettings().setValue(folderKey(kind), QFileInfo(folder).absoluteFilePath());
}

QStringList RecentProjects()
{
    QStringList paths = QSettings().value(RecentKey).toStringList();
    paths.removeAll(QString());
    if (paths.size() > MaxRecentProjects)
        paths.resize(MaxRecentProjects);
    return paths;
}

void AddRecentProject(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList paths = RecentProjects();
    // Taking the path out before it goes in front moves a known project up instead of listing it
    // twice.
    paths.removeAll(absolute);
    paths.prepend(absolute);
    if (paths.size() > MaxRecentProjects)
        paths.resize(MaxRecentProjects);
    storeRecent(paths);
}

// The path is compared as it stands, so it must be given in the absolute form that
// RecentProjects() returns.
void RemoveRecentProject(const QString& path)
{
    QStringList paths = RecentProjects();
    paths.removeAll(path);
    storeRecent(paths);
}

void SaveWindowGeometry(const QString& key, const QWidget* window)
{
    QSettings().setValue(QStringLiteral("geometry/") + key, window->saveGeometry());
}

bool RestoreWindowGeometry(const QString& key, QWidget* window)
{
    const QByteArray geometry = QSettings().value(QStringLiteral("geometry/") + key).toByteArray();
    return !geometry.isEmpty() && window->restoreGeometry(geometry);
}

}  // namespace valtrove
