#include "ui/shell/recovery.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace valtrove {

namespace {

const QByteArray Magic = QByteArrayLiteral("Valtrove Recovery 1\n");
const QString Prefix = QStringLiteral("recovery-");
const QString Suffix = QStringLiteral(".vtr");

QString lockPathOf(const QString& path)
{
    return path.left(path.size() - Suffix.size()) + QStringLiteral(".lock");
}

}  // namespace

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
    , m_path(folder + QLatin1Char('/') + Prefix + QString::number(QCoreApplication::applicationPid()) + Suffix)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(DelayMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { writeNow(); });
}

RecoveryFile::~RecoveryFile() = default;

QString RecoveryFile::DefaultFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(state + QStringLiteral("/valtrove"));
}

bool RecoveryFile::prepareFolder()
{
    if (!QDir().mkpath(m_folder))
        return false;
    // Only a real folder of this account, closed to everybody else.
    struct stat info {};
    const QByteArray name = QFile::encodeName(m_folder);
    if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return false;
    if ((info.st_mode & 077) != 0 && ::chmod(name.constData(), 0700) != 0)
        return false;
    if (!m_lock) {
        m_lock = std::make_unique<HeldLock>(lockPathOf(m_path));
        if (!m_lock->isHeld()) {
            m_lock.reset();
            return false;
        }
    }
    return true;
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
        QFile::remove(m_path);
        return true;
    }
    if (!prepareFolder())
        return false;
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // QSaveFile keeps an existing file's permissions; a new one gets these.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(Encode(work));
    if (!file.commit())
        return false;
    QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    emit written();
    return true;
}

void RecoveryFile::remove()
{
    m_timer.stop();
    QFile::remove(m_path);
    if (m_lock)
        m_lock->release();
    m_lock.reset();
}

QStringList RecoveryFile::takeOrphans()
{
    QDir dir(m_folder);
    const QFileInfoList files = dir.entryInfoList({Prefix + QStringLiteral("*") + Suffix}, QDir::Files,
                                                  QDir::Time);  // newest first
    QStringList orphans;
    for (const QFileInfo& info : files) {
        const QString path = info.absoluteFilePath();
        if (path == QFileInfo(m_path).absoluteFilePath() || m_orphanPaths.contains(path))
            continue;
        if (info.ownerId() != ::getuid())
            continue;
        // A live copy holds its lock; the system let go of the lock of one
        // that has ended.
        auto lock = std::make_shared<HeldLock>(lockPathOf(path));
        if (!lock->isHeld())
            continue;
        m_orphanLocks.append(lock);
        m_orphanPaths.append(path);
        orphans.append(path);
    }
    return orphans;
}

void RecoveryFile::discardOrphan(const QString& path)
{
    const qsizetype index = m_orphanPaths.indexOf(path);
    if (index < 0)
        return;
    QFile::remove(path);
    m_orphanLocks[index]->release();
    m_orphanLocks.removeAt(index);
    m_orphanPaths.removeAt(index);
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
    return work;
}

}  // namespace valtrove
