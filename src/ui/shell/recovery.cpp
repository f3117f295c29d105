#include "ui/shell/recovery.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ui/widgets/dialogs.h"

namespace valtrove {

namespace {

const QByteArray Magic = QByteArrayLiteral("Valtrove Recovery 1\n");
const QString Prefix = QStringLiteral("recovery-");
const QString Suffix = QStringLiteral(".vtr");

// A file of a copy: "recovery-<id>.vtr", or a temporary of it,
// "recovery-<id>.vtr.XXXXXX". An id of digits only is the process id an
// earlier version named its file by.
const QRegularExpression& recoveryName()
{
    static const QRegularExpression name(QStringLiteral("^recovery-([A-Za-z0-9]+)\\.vtr(\\.[A-Za-z0-9]{6})?$"));
    return name;
}

bool isProcessId(const QString& id)
{
    return std::all_of(id.begin(), id.end(), [](QChar c) { return c.isDigit(); });
}

QString randomText(int length, QStringView first, QStringView rest)
{
    QString text;
    for (int i = 0; i < length; ++i) {
        const QStringView from = i == 0 ? first : rest;
        text += from[QRandomGenerator::system()->bounded(int(from.size()))];
    }
    return text;
}

constexpr QStringView Lower = u"abcdefghijklmnopqrstuvwxyz";
constexpr QStringView LowerAndDigits = u"abcdefghijklmnopqrstuvwxyz0123456789";
constexpr QStringView Alphanumeric = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// A new copy's id: twelve letters and digits, a letter first, so it is
// never a process id.
QString newInstanceId() { return randomText(12, Lower, LowerAndDigits); }

QString reasonOf(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_ino == b.st_ino && a.st_dev == b.st_dev; }

// What opening a file of another copy found.
enum class Probe { Taken, Held, Skipped };

// Opens `path` and takes its lock, when it is a plain file of this account
// (never through a link) and no process holds it; `fd` then holds it.
Probe takeFile(const QString& path, int& fd, struct stat& info)
{
    fd = -1;
    const QByteArray name = QFile::encodeName(path);
    struct stat named { };
    if (::lstat(name.constData(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_uid != ::getuid())
        return Probe::Skipped;
    const int opened = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (opened < 0)
        return Probe::Skipped;
    if (::fstat(opened, &info) != 0 || !sameFile(info, named)) {
        ::close(opened);
        return Probe::Skipped;
    }
    if (::flock(opened, LOCK_EX | LOCK_NB) != 0) {
        ::close(opened);
        return Probe::Held;
    }
    // A living copy may have put a newer file in its place meanwhile and let
    // go of this one: then the name is still held.
    struct stat now { };
    if (::lstat(name.constData(), &now) != 0 || !sameFile(now, info)) {
        ::close(opened);
        return Probe::Held;
    }
    fd = opened;
    return Probe::Taken;
}

// Removes `path` when the name still is the file `fd` holds.
void removeHeld(const QString& path, int fd)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat held { };
    struct stat named { };
    if (::fstat(fd, &held) == 0 && ::lstat(name.constData(), &named) == 0 && sameFile(held, named))
        ::unlink(name.constData());
}

}  // namespace

// The files one ended copy left, held locked by this copy.
struct RecoveryFile::Orphan {
    QString offered;
    QStringList files;
    QList<int> fds;
    std::unique_ptr<HeldLock> oldLock;  // an earlier version's "recovery-<pid>.lock"

    Orphan() = default;
    Orphan(const Orphan&) = delete;
    Orphan& operator=(const Orphan&) = delete;
    ~Orphan()
    {
        for (const int fd : fds)
            ::close(fd);
    }
    void removeAll()
    {
        for (qsizetype i = 0; i < files.size(); ++i)
            removeHeld(files[i], fds[i]);
        if (oldLock)
            oldLock->release();
    }
};

HeldLock::HeldLock(const QString& path) : m_path(path)
{
    const QByteArray name = QFile::encodeName(path);
    m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

HeldLock::~HeldLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void HeldLock::release()
{
    if (m_fd < 0)
        return;
    QFile::remove(m_path);
    ::close(m_fd);
    m_fd = -1;
}

RecoveryFile::RecoveryFile(const QString& folder, QObject* parent)
    : QObject(parent)
    , m_folder(folder)
    , m_path(folder + QLatin1Char('/') + Prefix + newInstanceId() + Suffix)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(DelayMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { writeNow(); });
}

// The file stays: only remove() is a normal end.
RecoveryFile::~RecoveryFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString RecoveryFile::DefaultFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(state + QStringLiteral("/valtrove"));
}

// Only a real folder of this account, closed to everybody else. Empty when
// it is ready, else why not.
QString RecoveryFile::prepareFolder()
{
    const QByteArray name = QFile::encodeName(m_folder);
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(name.toStdString()), error);
    if (error)
        return QString::fromLocal8Bit(error.message());
    struct stat info { };
    if (::lstat(name.constData(), &info) != 0)
        return reasonOf(errno);
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return QStringLiteral("Is not a folder of this account");
    if ((info.st_mode & 077) != 0 && ::chmod(name.constData(), 0700) != 0)
        return reasonOf(errno);
    return {};
}

// Writes `bytes` to a new file beside the recovery file, locked from the
// start, and renames it over the recovery file once every byte is written
// and on the disk; any failure removes the new file and leaves the old one.
// The new file stays open and locked. Empty on success, else why not.
//
// Written here rather than with QSaveFile, which lets go of the file as it
// commits: a start-up in that instant would take the file of a living copy
// for left over.
QString RecoveryFile::writeFile(const QByteArray& bytes)
{
    const QByteArray target = QFile::encodeName(m_path);
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = target + '.' + QFile::encodeName(randomText(6, Alphanumeric, Alphanumeric));
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno != EEXIST)
                return reasonOf(errno);
            continue;
        }
        // A start-up that took it for left over, in the instant before the
        // lock, has removed it: then another name.
        struct stat made { };
        if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &made) != 0 || made.st_nlink == 0) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0)
        return reasonOf(EEXIST);
    const auto fail = [&](int error) {
        ::unlink(temporary.constData());
        ::close(fd);
        return reasonOf(error);
    };
    if (::fchmod(fd, 0600) != 0)
        return fail(errno);
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(n < 0 ? errno : EIO);
        data += n;
        left -= n;
    }
    if (::fdatasync(fd) != 0)
        return fail(errno);
    if (::rename(temporary.constData(), target.constData()) != 0)
        return fail(errno);
    // The file replaced has left the folder; its lock goes with it.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
    const int folder = ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);  // best effort: the file is in place already
        ::close(folder);
    }
    return {};
}

void RecoveryFile::removeOwnFile()
{
    if (m_fd < 0)
        return;
    removeHeld(m_path, m_fd);
    ::close(m_fd);
    m_fd = -1;
}

void RecoveryFile::succeeded()
{
    if (m_failure.isEmpty())
        return;
    m_failure.clear();
    emit writeRecovered();
}

void RecoveryFile::noteChange()
{
    if (!m_timer.isActive())
        m_timer.start();
}

bool RecoveryFile::writeNow()
{
    m_timer.stop();
    const UnsavedWork work = m_collector ? m_collector() : UnsavedWork{};
    if (work.isEmpty()) {
        removeOwnFile();
        succeeded();
        return true;
    }
    QString failure = prepareFolder();
    if (failure.isEmpty())
        failure = writeFile(Encode(work));
    if (!failure.isEmpty()) {
        if (failure != m_failure) {
            m_failure = failure;
            emit writeFailed(m_folder, failure);
        }
        return false;
    }
    succeeded();
    emit written();
    return true;
}

void RecoveryFile::remove()
{
    m_timer.stop();
    removeOwnFile();
}

QStringList RecoveryFile::takeOrphans()
{
    // The files of each copy, by its id.
    QHash<QString, QStringList> copies;
    const QString ownName = m_path.mid(m_folder.size() + 1);
    const QStringList names = QDir(m_folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = recoveryName().match(name);
        if (!match.hasMatch() || name.startsWith(ownName))
            continue;
        const QString path = m_folder + QLatin1Char('/') + name;
        if (std::any_of(m_orphans.begin(), m_orphans.end(),
                        [&](const auto& orphan) { return orphan->files.contains(path); }))
            continue;
        copies[match.captured(1)].append(path);
    }

    struct Found {
        std::shared_ptr<Orphan> orphan;
        qint64 time;
    };
    QList<Found> found;
    for (auto copy = copies.cbegin(); copy != copies.cend(); ++copy) {
        auto orphan = std::make_shared<Orphan>();
        // An earlier version's copy holds the lock file of its process id.
        if (isProcessId(copy.key())) {
            orphan->oldLock = std::make_unique<HeldLock>(m_folder + QLatin1Char('/') + Prefix + copy.key()
                                                         + QStringLiteral(".lock"));
            if (!orphan->oldLock->isHeld())
                continue;
        }
        bool alive = false;
        qint64 newest = -1;
        for (const QString& path : copy.value()) {
            int fd = -1;
            struct stat info { };
            const Probe probe = takeFile(path, fd, info);
            alive = alive || probe == Probe::Held;
            if (probe != Probe::Taken)
                continue;
            orphan->files.append(path);
            orphan->fds.append(fd);
            // The newest whole one; the file itself before a temporary as
            // old as it.
            const qint64 time = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
            const bool temporary = !path.endsWith(Suffix);
            if ((time > newest || (time == newest && !temporary)) && Read(path)) {
                newest = time;
                orphan->offered = path;
            }
        }
        if (alive) {
            orphan->oldLock.reset();  // not ours to remove
            continue;
        }
        if (orphan->offered.isEmpty()) {
            orphan->removeAll();  // nothing whole to offer
            continue;
        }
        found.append({orphan, newest});
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.time > b.time; });
    QStringList orphans;
    for (const Found& each : found) {
        m_orphans.append(each.orphan);
        orphans.append(each.orphan->offered);
    }
    return orphans;
}

void RecoveryFile::discardOrphan(const QString& path)
{
    const auto orphan = std::find_if(m_orphans.begin(), m_orphans.end(),
                                     [&](const auto& each) { return each->offered == path; });
    if (orphan == m_orphans.end())
        return;
    (*orphan)->removeAll();
    m_orphans.erase(orphan);
}

std::optional<UnsavedWork> RecoveryFile::Read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return Decode(file.readAll());
}

QByteArray RecoveryFile::Encode(const UnsavedWork& work)
{
    QByteArray bytes = Magic;
    QDataStream out(&bytes, QIODevice::Append);
    out.setVersion(QDataStream::Qt_6_0);
    out << work.hasMenu << work.menuFile << work.projectText << qint32(work.pages.size());
    for (const UnsavedWork::Page& page : work.pages)
        out << page.file << page.text << page.lineBreak;
    return bytes;
}

std::optional<UnsavedWork> RecoveryFile::Decode(const QByteArray& bytes)
{
    if (!bytes.startsWith(Magic))
        return std::nullopt;
    QDataStream in(bytes.mid(Magic.size()));
    in.setVersion(QDataStream::Qt_6_0);
    UnsavedWork work;
    qint32 pages = 0;
    in >> work.hasMenu >> work.menuFile >> work.projectText >> pages;
    if (in.status() != QDataStream::Ok || pages < 0 || pages > 1000)
        return std::nullopt;
    for (qint32 i = 0; i < pages; ++i) {
        UnsavedWork::Page page;
        in >> page.file >> page.text >> page.lineBreak;
        if (in.status() != QDataStream::Ok)
            return std::nullopt;
        work.pages.append(page);
    }
    // Whole, and nothing after it.
    if (!in.atEnd())
        return std::nullopt;
    return work;
}

bool OfferRecovery(RecoveryFile& recovery, QWidget* parent, const std::function<void(const UnsavedWork&)>& restore)
{
    for (const QString& path : recovery.takeOrphans()) {
        const std::optional<UnsavedWork> work = RecoveryFile::Read(path);
        if (work && !work->isEmpty()
            && ui::Dialogs::askToRestore(parent, QStringLiteral("Valtrove did not end normally last time. Work that "
                                                                "was not saved has been kept.\nRestore it, or "
                                                                "discard it?"))) {
            restore(*work);
            if (recovery.writeNow())
                recovery.discardOrphan(path);
            return true;
        }
        recovery.discardOrphan(path);
    }
    return false;
}

}  // namespace valtrove
