#include "ui/shell/preview_files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThreadPool>
#include <QSaveFile>
#include <QRegularExpression>
#include <QSet>
#include <cerrno>
#include <cstring>
#include <functional>
#include <stdexcept>

#include "core/files.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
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

QString cleanFolder(const QString& folder) { return QDir::cleanPath(QDir::fromNativeSeparators(folder)); }

QString reasonOf(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The names of the preview files; their temporaries are "." + name + "." +
// a random number in base 36.
const QStringList& previewNames()
{
    static const QStringList names{QStringLiteral("tempfile.tmp"), QStringLiteral("~tmphtm.htm")};
    return names;
}

#ifdef Q_OS_UNIX

// Every preview file this process holds is kept open with a lock on it
// (core::FileInUseMark's lock), so that a later start tells a file of a
// running copy from one left by a copy that was killed.
QHash<QString, int>& heldFiles()
{
    static QHash<QString, int> files;
    return files;
}

// The descriptor held on `path`, held no longer; -1 when none is.
int takeHeld(const QString& path)
{
    const int fd = heldFiles().value(path, -1);
    heldFiles().remove(path);
    return fd;
}

void letGo(const QString& path)
{
    if (const int fd = takeHeld(path); fd >= 0)
        ::close(fd);
}

// 0 when every byte is written, else the errno of the failure.
int writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        data += n;
        left -= n;
    }
    return 0;
}

// Writes `bytes` as `path`: a new file of a name nobody else can have
// chosen, then renamed over `path`. An existing entry of that name is left
// alone when it belongs to another account or is a folder. Empty on
// success, else why not.
QString writeReplacing(const QString& path, const QByteArray& bytes)
{
    const QByteArray target = QFile::encodeName(path);
    struct stat st;
    if (::lstat(target.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return reasonOf(EISDIR);
        if (st.st_uid != ::geteuid())
            return QStringLiteral("Is another account's file");
    } else if (errno != ENOENT) {
        return reasonOf(errno);
    }

    const QFileInfo info(path);
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = QFile::encodeName(info.absolutePath() + QLatin1String("/.") + info.fileName() + QLatin1Char('.')
                                      + QString::number(QRandomGenerator::global()->generate64(), 36));
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return reasonOf(errno);
        // Locked from the start; a start-up that took it for left over in
        // the instant before is answered with another name.
        struct stat made;
        if (fd >= 0 && (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &made) != 0 || made.st_nlink == 0)) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0)
        return reasonOf(EEXIST);
    int error = writeAll(fd, bytes);
    if (error == 0 && ::rename(temporary.constData(), target.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.constData());
        ::close(fd);
        return reasonOf(error);
    }
    // The lock goes with the file to its name. The file replaced is gone
    // from the folder: closing its last descriptor frees it on the disk,
    // which takes long enough on every change to be done aside.
    if (const int replaced = takeHeld(path); replaced >= 0)
        QThreadPool::globalInstance()->start([replaced] { ::close(replaced); });
    heldFiles().insert(path, fd);
    return {};
}

// The user's preview folder exists, is a folder of this account and is
// closed to everybody else. Empty when it is, else why not.
QString prepareUserFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return reasonOf(errno);
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return reasonOf(errno);
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return QStringLiteral("Is not a folder of this account");
    if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0)
        return reasonOf(errno);
    userFolders().insert(cleanFolder(folder));
    return {};
}

bool removeOwn(const QString& path)
{
    letGo(path);
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::lstat(name.constData(), &st) != 0)
        return errno == ENOENT;
    // Only while no other process holds it: a copy of the program under
    // another name, started from the same folder, writes the same name.
    return core::RemoveIfAbandoned(name.toStdString());
}

void removeEmptyUserFolder(const QString& folder)
{
    if (userFolders().contains(folder))
        ::rmdir(QFile::encodeName(folder).constData());  // only an empty one goes
}

#else

QString writeReplacing(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return {};
    return file.errorString();
}

QString prepareUserFolder(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return QStringLiteral("The folder cannot be made");
    userFolders().insert(cleanFolder(folder));
    return {};
}

bool removeOwn(const QString& path) { return QFile::remove(path) || !QFileInfo::exists(path); }

void removeEmptyUserFolder(const QString& folder)
{
    if (userFolders().contains(folder))
        QDir().rmdir(folder);
}

#endif

}  // namespace

PreviewWriteError::PreviewWriteError(const QString& path, const QString& reason)
    : std::runtime_error(QString(QStringLiteral("Cannot create file ") + path + QStringLiteral(": ") + reason)
                             .toLocal8Bit()
                             .toStdString())
    , m_path(path)
    , m_reason(reason)
{
}

QString PreviewWriteError::folder() const { return QFileInfo(m_path).absolutePath(); }

QString WritePreviewFile(const PreviewLocation& location, const QString& name, const QByteArray& bytes)
{
    QString path = location.file(name);
    QString failure = writeReplacing(path, bytes);
    if (!failure.isEmpty() && !location.userFolder.isEmpty()
        && cleanFolder(location.userFolder) != cleanFolder(location.fileFolder)) {
        path = PreviewLocation::InFolder(location.userFolder).file(name);
        failure = prepareUserFolder(location.userFolder);
        if (failure.isEmpty())
            failure = writeReplacing(path, bytes);
    }
    if (!failure.isEmpty())
        throw PreviewWriteError(path, failure);
    writtenFiles().insert(path);
    return path;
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

void RemoveStalePreviewFiles(const PreviewLocation& location)
{
#ifdef Q_OS_UNIX
    const auto removeAbandoned = [](const QString& folder, const QStringList& patterns,
                                    const std::function<bool(const QString&)>& isOurs) {
        QDirIterator it(folder, patterns, QDir::Files | QDir::Hidden | QDir::System);
        while (it.hasNext()) {
            const QString path = it.next();
            if (isOurs(it.fileName()))
                core::RemoveIfAbandoned(QFile::encodeName(path).toStdString());
        }
    };
    // The preview files and their temporaries in the preview folders.
    QStringList patterns;
    for (const QString& name : previewNames())
        patterns << name << QLatin1Char('.') + name + QStringLiteral(".*");
    const auto isPreviewFile = [](const QString& fileName) {
        for (const QString& name : previewNames()) {
            if (fileName == name)
                return true;
            const QString prefix = QLatin1Char('.') + name + QLatin1Char('.');
            if (fileName.size() > prefix.size() && fileName.startsWith(prefix)) {
                const QString number = fileName.mid(prefix.size());
                bool ok = false;
                number.toULongLong(&ok, 36);
                if (ok && number == number.toLower())
                    return true;
            }
        }
        return false;
    };
    for (const QString& folder : {location.fileFolder, location.userFolder})
        if (!folder.isEmpty())
            removeAbandoned(folder, patterns, isPreviewFile);
    // The browser view's copies of large pages.
    removeAbandoned(QDir::tempPath(), {QStringLiteral("valtrove-page-*.htm")}, [](const QString& fileName) {
        static const QRegularExpression copy(QStringLiteral("^valtrove-page-[A-Za-z0-9]{6}\\.htm$"));
        return copy.match(fileName).hasMatch();
    });
#else
    Q_UNUSED(location);
#endif
}

bool InBaseFolder(const PreviewLocation& location, const QString& path)
{
    return cleanFolder(QFileInfo(path).absolutePath()) == cleanFolder(location.baseFolder);
}

}  // namespace valtrove
