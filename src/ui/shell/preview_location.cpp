/*
 * Works out where preview files go and which address their pages take as base. Folders are stored
 * as given, so separators are converted when a path is built or compared.
 */
#include "ui/shell/preview_location.h"

#include <QDir>
#include <QStandardPaths>

#include "ui/shell/program_directory.h"

namespace valtrove {

namespace {

// The separator is added only where missing: "/a" and "/a/" with "x.htm" both give "/a/x.htm".
QString inside(const QString& folder, const QString& name)
{
    QString path = QDir::fromNativeSeparators(folder);
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return QDir::toNativeSeparators(path + name);
}

}  // namespace

PreviewLocation PreviewLocation::ProgramDirectory()
{
    // The qualified name reaches the free function; unqualified, it would name this member itself.
    PreviewLocation location = InFolder(valtrove::ProgramDirectory());
    location.userFolder = UserFolder();
    return location;
}

PreviewLocation PreviewLocation::InFolder(const QString& folder) { return PreviewLocation{folder, folder, QString()}; }

QString PreviewLocation::UserFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return QString();
    return QDir::toNativeSeparators(runtime + QStringLiteral("/valtrove"));
}

QString PreviewLocation::file(const QString& name) const { return inside(fileFolder, name); }

QUrl PreviewLocation::baseUrl(const QString& name) const
{
    // QUrl::fromLocalFile expects forward slashes, hence the conversion back.
    return QUrl::fromLocalFile(QDir::fromNativeSeparators(inside(baseFolder, name)));
}

PreviewLocation PreviewLocation::withBaseFolder(const QString& folder) const
{
    PreviewLocation location = *this;
    if (!folder.isEmpty())
        location.baseFolder = folder;
    return location;
}

bool PreviewLocation::sameFolders() const
{
    // Cleaning both sides makes "/a/b/" and "/a/./b" count as the same folder; links are not
    // resolved.
    return QDir::cleanPath(QDir::fromNativeSeparators(fileFolder))
           == QDir::cleanPath(QDir::fromNativeSeparators(baseFolder));
}

}  // namespace valtrove
