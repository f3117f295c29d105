#include "ui/shell/preview_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSet>
#include <stdexcept>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace valtrove {

namespace {

// Preview files this process wrote and has not removed, and the user
// folders it made ready.
QSet<QString>& writtenFiles()
{
    static QSet<QString> files;
    return files;
}

QSet<QString>& userFolders()
{
    static QSet<QString> folders;
    return folders;
}

QString cleanFolder(const QString& folder)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(folder));
}

#ifdef Q_OS_UNIX

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

// Writes `bytes` as `path`: a new file of a name nobody else can have
// chosen, then renamed over `path`. An existing entry of that name is left
// alone when it belongs to another account or is a folder.
bool writeReplacing(const QString& path, const QByteArray& bytes)
{
    const QByteArray target = QFile::encodeName(path);
    struct stat st;
    if (::lstat(target.constData(), &st) == 0) {
        if (st.st_uid != ::geteuid() || S_ISDIR(st.st_mode))
            return false;
    } else if (errno != ENOENT) {
        return false;
    }

    const QFileInfo info(path);
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = QFile::encodeName(info.absolutePath() + QLatin1String("/.") + info.fileName()
                                      + QLatin1Char('.')
                                      + QString::number(QRandomGenerator::global()->generate64(), 36));
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, bytes);
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.constData(), target.constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

// The user's preview folder exists, is a folder of this account and is
// closed to everybody else.
bool prepareUserFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st;
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0)
        return false;
    userFolders().insert(cleanFolder(folder));
    return true;
}

bool removeOwn(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::lstat(name.constData(), &st) != 0)
        return errno == ENOENT;
    if (st.st_uid != ::geteuid() || S_ISDIR(st.st_mode))
        return false;
    return ::unlink(name.constData()) == 0;
}

void removeEmptyUserFolder(const QString& folder)
{
    if (userFolders().contains(folder))
        ::rmdir(QFile::encodeName(folder).constData());  // only an empty one goes
}

#else

bool writeReplacing(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

bool prepareUserFolder(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return false;
    userFolders().insert(cleanFolder(folder));
    return true;
}

bool removeOwn(const QString& path)
{
    return QFile::remove(path) || !QFileInfo::exists(path);
}

void removeEmptyUserFolder(const QString& folder)
{
    if (userFolders().contains(folder))
        QDir().rmdir(folder);
}

#endif

}  // namespace

QString WritePreviewFile(const PreviewLocation& location, const QString& name,
                         const QByteArray& bytes)
{
    const QString path = location.file(name);
    if (writeReplacing(path, bytes)) {
        writtenFiles().insert(path);
        return path;
    }
    if (!location.userFolder.isEmpty()
        && cleanFolder(location.userFolder) != cleanFolder(location.fileFolder)
        && prepareUserFolder(location.userFolder)) {
        const QString userPath = PreviewLocation::InFolder(location.userFolder).file(name);
        if (writeReplacing(userPath, bytes)) {
            writtenFiles().insert(userPath);
            return userPath;
        }
    }
    throw std::runtime_error("Cannot create file " + QFile::encodeName(path).toStdString());
}

void RemovePreviewFile(const QString& path)
{
    if (path.isEmpty())
        return;
    if (removeOwn(path))
        writtenFiles().remove(path);
    removeEmptyUserFolder(cleanFolder(QFileInfo(path).absolutePath()));
}

void RemoveAllPreviewFiles()
{
    const QSet<QString> files = writtenFiles();
    for (const QString& path : files)
        RemovePreviewFile(path);
}

bool InBaseFolder(const PreviewLocation& location, const QString& path)
{
    return cleanFolder(QFileInfo(path).absolutePath()) == cleanFolder(location.baseFolder);
}

}  // namespace valtrove
