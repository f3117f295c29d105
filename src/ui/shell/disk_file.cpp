/*
 * Watches a file together with its folder and compares it with the stamp and SHA-256 hash kept by
 * take(). Both watcher signals start the same timer, whose timeout runs check(); this renews the
 * watch, asks state() and emits changedOnDisk() for a stamp not yet reported. state() can also be
 * asked directly, without waiting for an event.
 */
#include "ui/shell/disk_file.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

#include "core/files.h"

#include <sys/stat.h>

namespace valtrove {

namespace {

QByteArray hashOf(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); }

// A change is looked at once the writing program is likely done: a save
// of another program is a burst of events.
constexpr int SettleMs = 100;

}  // namespace

DiskFile::DiskFile(QObject* parent)
    : QObject(parent)
    , m_watcher(new QFileSystemWatcher(this))
    , m_settle(new QTimer(this))
{
    // Starting a running timer begins its wait again, so check() runs 100 ms after the last event
    // of a burst.
    m_settle->setSingleShot(true);
    m_settle->setInterval(SettleMs);
    connect(m_settle, &QTimer::timeout, this, &DiskFile::check);
    // A file replaced by a rename is a new file: the folder tells of it.
    connect(m_watcher, &QFileSystemWatcher::fileChanged, m_settle, qOverload<>(&QTimer::start));
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_settle, qOverload<>(&QTimer::start));
}

// Returns false and leaves both outputs untouched when stat() fails, so callers set their defaults
// first.
bool DiskFile::stampOf(const QString& path, Stamp* stamp, bool* plain)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    stamp->device = info.st_dev;
    stamp->inode = info.st_ino;
    stamp->size = info.st_size;
    stamp->modified = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    // The change time moves even when a program sets the modification time back, so a rewrite of
    // equal size still gives another stamp.
    stamp->changed = qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    *plain = S_ISREG(info.st_mode);
    return true;
}

void DiskFile::take(const QString& path, const QByteArray& bytes)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (absolute != m_path) {
        clear();
        m_path = absolute;
    }
    m_hash = hashOf(bytes);
    bool plain = false;
    // The default stamp has size -1, which no real file has, so state() goes on to compare the
    // content once the file can be found.
    if (!stampOf(m_path, &m_stamp, &plain))
        m_stamp = Stamp();
    m_reported = m_stamp;
    watch();
}

// A check still pending after this finds an empty path: watch() does nothing and state() gives
// Same.
void DiskFile::clear()
{
    if (!m_watcher->files().isEmpty())
        m_watcher->removePaths(m_watcher->files());
    if (!m_watcher->directories().isEmpty())
        m_watcher->removePaths(m_watcher->directories());
    m_path.clear();
    m_hash.clear();
    m_stamp = m_reported = Stamp();
}

void DiskFile::watch()
{
    if (m_path.isEmpty())
        return;
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!m_watcher->directories().contains(folder))
        m_watcher->addPath(folder);
    // A file renamed over the old one is watched anew.
    if (!m_watcher->files().isEmpty())
        m_watcher->removePaths(m_watcher->files());
    // A missing file cannot be watched; the folder's event on its return leads back here through
    // check().
    if (QFileInfo::exists(m_path))
        m_watcher->addPath(m_path);
}

DiskFile::State DiskFile::state()
{
    if (m_path.isEmpty())
        return State::Same;
    Stamp now;
    bool plain = false;
    if (!stampOf(m_path, &now, &plain))
        return State::Missing;
    if (now == m_stamp)
        return State::Same;
    // This comes before the read, since opening something like a named pipe could block.
    if (!plain)
        return State::Changed;
    QByteArray bytes;
    try {
        bytes = QByteArray::fromStdString(core::ReadWholeFile(QFile::encodeName(m_path).toStdString()));
    } catch (const core::FileError&) {
        return State::Changed;
    }
    if (hashOf(bytes) != m_hash)
        return State::Changed;
    // Touched, or written again with the same bytes.
    m_stamp = m_reported = now;
    return State::Same;
}

void DiskFile::check()
{
    watch();
    // A missing file is not reported, as it may be gone only for a moment while another program
    // replaces it.
    if (state() != State::Changed)
        return;
    Stamp now;
    bool plain = false;
    stampOf(m_path, &now, &plain);
    // state() keeps answering Changed until take() is called, so the stamp reported last is what
    // holds one change to one signal.
    if (now == m_reported)
        return;
    m_reported = now;
    emit changedOnDisk();
}

}  // namespace valtrove
