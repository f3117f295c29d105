#include "ui/shell/single_instance.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include "ui/widgets/dialogs.h"

#include <algorithm>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#else
#include <QLockFile>
#endif

namespace valtrove {

namespace {

// A starting copy waits this long in all for the running copy's answer.
constexpr int HandOverWaitMs = 1500;
// After the user chose to wait, the next try waits this long before asking again.
constexpr int WaitMoreMs = 10000;
// While the user is asked, the running copy and its lock are tried this often.
constexpr int WatchIntervalMs = 250;
// Optional first line of a hand-over: the starting copy's window activation
// token, printable ASCII without spaces.
const QByteArray TokenLine = QByteArrayLiteral("valtrove:token ");
constexpr qsizetype MaxToken = 1024;
const QByteArray HandOverMessage = QByteArrayLiteral("valtrove:activate\n");
// Followed by one file URL a line (percent-encoded, so no path can break the
// lines) and an empty line.
const QByteArray OpenMessage = QByteArrayLiteral("valtrove:open\n");
constexpr qsizetype MaxOpenMessage = 256 * 1024;
constexpr char Answer = '\x06';
// Names tried, for the private folder and for the channel in it, before a
// start gives up and runs on its own.
constexpr int MaxNames = 100;
// Longer parts of a name are replaced by their digest.
constexpr qsizetype MaxNamePart = 40;

QString currentUser()
{
#ifdef Q_OS_UNIX
    return QString::number(::getuid());
#else
    return qEnvironmentVariable("USERNAME");
#endif
}

QString digest(const QString& text)
{
    return QString::fromLatin1('h'
                               + QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

// `text` as a part of a file name: bytes other than letters, digits and
// "._:-" as %XX, so that no "/" leads elsewhere; long ones as a digest.
QString fileNamePart(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    QByteArray safe;
    for (const char c : bytes) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
                           || c == '_' || c == ':' || c == '-';
        if (plain)
            safe += c;
        else
            safe += '%' + QByteArray::number(uchar(c), 16).rightJustified(2, '0').toUpper();
    }
    return safe.size() > MaxNamePart ? digest(text) : QString::fromLatin1(safe);
}

bool isValidToken(const QByteArray& token)
{
    return !token.isEmpty() && token.size() <= MaxToken
           && std::all_of(token.begin(), token.end(), [](char c) { return c > ' ' && c < '\x7f'; });
}

enum class Match { Yes, More, No };

// Whether `bytes` holds `literal` at `at`, or so far only a beginning of it.
Match matchAt(const QByteArray& bytes, qsizetype at, const QByteArray& literal)
{
    const QByteArray part = bytes.mid(at, literal.size());
    if (part == literal)
        return Match::Yes;
    return part.size() < literal.size() && literal.startsWith(part) ? Match::More : Match::No;
}

struct HandOver {
    enum { Incomplete, Invalid, Complete } state = Incomplete;
    qsizetype length = 0;  // of the message, when complete
    QByteArray token;
    QStringList files;
};

// Reads a hand-over from what has arrived so far.
HandOver parseHandOver(const QByteArray& waiting)
{
    HandOver handOver;
    qsizetype at = 0;
    switch (matchAt(waiting, 0, TokenLine)) {
    case Match::More:
        return handOver;
    case Match::Yes: {
        const qsizetype end = waiting.indexOf('\n', TokenLine.size());
        if (end < 0) {
            if (waiting.size() - TokenLine.size() > MaxToken)
                handOver.state = HandOver::Invalid;
            return handOver;
        }
        handOver.token = waiting.mid(TokenLine.size(), end - TokenLine.size());
        if (!isValidToken(handOver.token)) {
            handOver.state = HandOver::Invalid;
            return handOver;
        }
        at = end + 1;
        break;
    }
    case Match::No:
        break;
    }
    const Match open = matchAt(waiting, at, OpenMessage);
    const Match activate = matchAt(waiting, at, HandOverMessage);
    if (open == Match::More || activate == Match::More)
        return handOver;
    if (activate == Match::Yes) {
        handOver.state = HandOver::Complete;
        handOver.length = at + HandOverMessage.size();
        return handOver;
    }
    if (open == Match::No) {
        handOver.state = HandOver::Invalid;
        return handOver;
    }
    // The list ends with an empty line; the rest is never looked at.
    const qsizetype end = waiting.indexOf("\n\n", at + OpenMessage.size() - 1);
    if (end < 0) {
        if (waiting.size() >= MaxOpenMessage)
            handOver.state = HandOver::Invalid;
        return handOver;
    }
    const QByteArray list = waiting.mid(at + OpenMessage.size(), end + 1 - at - OpenMessage.size());
    for (const QByteArray& line : list.split('\n')) {
        const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isAbsolute())
            handOver.files << url.toLocalFile();
    }
    handOver.state = HandOver::Complete;
    handOver.length = end + 2;
    return handOver;
}

#ifdef Q_OS_UNIX

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A real folder (not a link) of this user's that nobody else may enter;
// with `makePrivate`, one of this user's that others may enter is closed.
bool isPrivateFolder(const QByteArray& path, bool makePrivate)
{
    struct stat info;
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    return (info.st_mode & 077) == 0 || (makePrivate && ::chmod(path.constData(), 0700) == 0);
}

// Where the channel lives: $XDG_RUNTIME_DIR when it is private, else
// "valtrove-<uid>" in the temporary folder, made private; when that name is
// taken by anything else, the next of "valtrove-<uid>.1", ".2"... Empty
// when there is no such folder.
QString channelFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && isPrivateFolder(QFile::encodeName(runtime), false))
        return QDir::cleanPath(runtime);
    const QString base = QDir::cleanPath(QDir::tempPath()) + QStringLiteral("/valtrove-")
                         + QString::number(::geteuid());
    for (int n = 0; n < MaxNames; ++n) {
        const QString folder = n == 0 ? base : base + QLatin1Char('.') + QString::number(n);
        const QByteArray path = QFile::encodeName(folder);
        if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
            return QString();
        if (isPrivateFolder(path, true))
            return folder;
    }
    return QString();
}

// A name is free for the channel when its lock and its socket are either
// missing or this user's own: the lock a plain file with no other name, the
// socket anything but a folder. What another account put there is left
// alone.
bool usableName(const QString& folder, const QString& name)
{
    const QString socket = folder + QLatin1Char('/') + name;
    const uid_t me = ::geteuid();
    struct stat info;
    if (::lstat(QFile::encodeName(socket + QStringLiteral(".lock")).constData(), &info) == 0
        && (!S_ISREG(info.st_mode) || info.st_uid != me || info.st_nlink != 1))
        return false;
    if (::lstat(QFile::encodeName(socket).constData(), &info) == 0 && (S_ISDIR(info.st_mode) || info.st_uid != me))
        return false;
    return true;
}

// This process's PID namespace, as "pid:[inode]"; empty where /proc is missing.
QByteArray ownPidNamespace()
{
    char link[64];
    const ssize_t n = ::readlink("/proc/self/ns/pid", link, sizeof link);
    return n > 0 ? QByteArray(link, n) : QByteArray();
}

// The process id of the holder of the flock on `file`, as /proc shows it
// (0 when the holder is in a PID namespace that cannot be seen from here).
qint64 flockHolder(const struct stat& file)
{
    const int fd = ::open("/proc/locks", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    QByteArray text;
    char buffer[8192];
    ssize_t n;
    while (text.size() < 4 * 1024 * 1024 && (n = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, n);
    ::close(fd);
    // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; a waiting lock has "->" after the number.
    const QByteArray device = QByteArray::number(major(file.st_dev), 16).rightJustified(2, '0') + ':'
                              + QByteArray::number(minor(file.st_dev), 16).rightJustified(2, '0') + ':'
                              + QByteArray::number(quint64(file.st_ino));
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 6 && fields[1] == "FLOCK" && fields[5] == device)
            return fields[4].toLongLong();
    }
    return 0;
}

#endif

// True when `path` is a socket of this user's own: a server another account
// put in its place must not be able to end or redirect a start.
bool ownSocketAt(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISSOCK(info.st_mode)
           && info.st_uid == ::geteuid();
#else
    Q_UNUSED(path);
    return true;
#endif
}

}  // namespace

#ifdef Q_OS_UNIX

// The lock that marks the running copy: an flock on a file the copy opens
// without following links, which the kernel releases when the process ends,
// however it ends. The file holds the holder's process id and PID namespace,
// read only to name the holder to the user.
class ChannelLock {
public:
    explicit ChannelLock(const QString& path) : m_path(QFile::encodeName(path)) { }
    ~ChannelLock()
    {
        if (m_fd < 0)
            return;
        // Removed while still held, and only while the name leads to this file.
        struct stat opened, named;
        if (::fstat(m_fd, &opened) == 0 && ::lstat(m_path.constData(), &named) == 0 && sameFile(opened, named))
            ::unlink(m_path.constData());
        ::close(m_fd);
    }
    ChannelLock(const ChannelLock&) = delete;
    ChannelLock& operator=(const ChannelLock&) = delete;

    bool tryLock()
    {
        if (m_fd >= 0)
            return true;
        m_heldElsewhere = false;
        for (int attempt = 0; attempt < 8; ++attempt) {
            const int fd = ::open(m_path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
            if (fd < 0)
                return false;
            struct stat opened;
            if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_uid != ::geteuid()
                || opened.st_nlink != 1) {
                ::close(fd);
                return false;
            }
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                m_heldElsewhere = errno == EWOULDBLOCK;
                if (m_heldElsewhere)
                    m_holder = describeHolder(fd, opened);
                ::close(fd);
                return false;
            }
            struct stat named;
            if (::lstat(m_path.constData(), &named) != 0 || !sameFile(opened, named)) {
                // Its last holder removed the file as it ended: this copy
                // makes a new one.
                ::close(fd);
                continue;
            }
            const QByteArray identity = QByteArray::number(qint64(::getpid())) + '\n' + ownPidNamespace() + '\n';
            if (::ftruncate(fd, 0) == 0) [[maybe_unused]]
                const ssize_t written = ::pwrite(fd, identity.constData(), identity.size(), 0);
            m_fd = fd;
            return true;
        }
        return false;
    }
    bool isLocked() const { return m_fd >= 0; }
    // The last try failed because another copy holds the lock.
    bool heldElsewhere() const { return m_heldElsewhere; }
    // That copy's process id as this copy sees it.
    QString holder() const { return m_holder; }

private:
    static QString describeHolder(int fd, const struct stat& file)
    {
        char buffer[256];
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
        const QList<QByteArray> lines = QByteArray(buffer, n > 0 ? n : 0).split('\n');
        bool known = false;
        const qint64 pid = lines.value(0).toLongLong(&known);
        known = known && pid > 0;
        if (known && lines.value(1) == ownPidNamespace())
            return QString::number(pid);
        // Another PID namespace: its process id as /proc shows it here.
        if (const qint64 seen = flockHolder(file); seen > 0)
            return QString::number(seen);
        return known ? QStringLiteral("%1 in another process namespace").arg(pid) : QStringLiteral("unknown");
    }

    QByteArray m_path;
    int m_fd = -1;
    bool m_heldElsewhere = false;
    QString m_holder;
};

#else

// Elsewhere a lock file that names its holder's process id, stale when that
// process is gone.
class ChannelLock {
public:
    explicit ChannelLock(const QString& path) : m_file(path) { m_file.setStaleLockTime(0); }
    bool tryLock() { return m_file.isLocked() || m_file.tryLock(0); }
    bool isLocked() const { return m_file.isLocked(); }
    bool heldElsewhere() const { return m_file.error() == QLockFile::LockFailedError; }
    QString holder() const
    {
        qint64 pid = 0;
        QString host, application;
        m_file.getLockInfo(&pid, &host, &application);
        return QString::number(pid);
    }

private:
    QLockFile m_file;
};

#endif

SingleInstance::SingleInstance(QObject* parent) : SingleInstance(defaultKey(), parent) { }

SingleInstance::SingleInstance(const QString& key, QObject* parent) : QObject(parent), m_key(key)
{
#ifdef Q_OS_UNIX
    m_folder = channelFolder();
    if (m_folder.isEmpty())
        return;
    // A socket's path has a length limit; a long key goes by its digest.
    QString base = m_key;
    if (QFile::encodeName(m_folder + QLatin1Char('/') + base + QStringLiteral(".99.lock")).size()
        >= qsizetype(sizeof(sockaddr_un::sun_path)))
        base = QStringLiteral("valtrove-") + digest(m_key);
    for (int n = 0; n < MaxNames && m_name.isEmpty(); ++n) {
        const QString name = n == 0 ? base : base + QLatin1Char('.') + QString::number(n);
        if (usableName(m_folder, name))
            m_name = name;
    }
    if (m_name.isEmpty())
        m_folder.clear();
#else
    m_folder = QDir::cleanPath(QDir::tempPath());
    m_name = m_key;
#endif
}

QString SingleInstance::defaultKey()
{
    const QString exeName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const QString session = sessionName();
    return QStringLiteral("valtrove-") + exeName + QLatin1Char('-')
           + (session.isEmpty() ? QString() : session + QLatin1Char('-')) + currentUser();
}

QString SingleInstance::sessionName()
{
    QString session = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (session.isEmpty()) {
        session = qEnvironmentVariable("DISPLAY");
        // ":42.0" is screen 0 of display ":42".
        const qsizetype colon = session.lastIndexOf(QLatin1Char(':'));
        const qsizetype dot = colon < 0 ? -1 : session.indexOf(QLatin1Char('.'), colon);
        if (dot > colon)
            session.truncate(dot);
    }
    if (session.isEmpty())
        session = qEnvironmentVariable("XDG_SESSION_ID");
    return fileNamePart(session);
}

SingleInstance::~SingleInstance()
{
    // A server closed by Qt removes the socket file of its name. Should that
    // name lead to another copy's socket by now, the server is left to the
    // end of the process, which closes it without touching the file.
    if (m_server && !ownsSocketFile())
        m_server->setParent(nullptr);
    else
        delete m_server;  // before the lock goes, so a start that gets it finds no channel
    m_server = nullptr;
}

QString SingleInstance::serverPath() const
{
    return m_folder.isEmpty() ? QString() : m_folder + QLatin1Char('/') + m_name;
}

QString SingleInstance::lockFilePath() const
{
    return m_folder.isEmpty() ? QString() : serverPath() + QStringLiteral(".lock");
}

bool SingleInstance::takeLock()
{
    if (!m_lock)
        m_lock = std::make_unique<ChannelLock>(lockFilePath());
    return m_lock->tryLock();
}

bool SingleInstance::handOverToRunningCopy(const QStringList& files)
{
    // Without a private folder there is no channel to trust: run on its own.
    if (m_folder.isEmpty())
        return false;
    QByteArray message;
    // What lets the running copy's window be activated on Wayland, as the
    // desktop handed it to this start.
    const QByteArray token = qgetenv("XDG_ACTIVATION_TOKEN");
    if (isValidToken(token))
        message = TokenLine + token + '\n';
    if (files.isEmpty()) {
        message += HandOverMessage;
    } else {
        message += OpenMessage;
        for (const QString& file : files)
            message += QUrl::fromLocalFile(file).toEncoded() + '\n';
        message += '\n';
    }
    int waitMs = HandOverWaitMs;
    for (;;) {
        if (takeLock()) {
            listen();
            return false;
        }
        if (!m_lock->heldElsewhere()) {
            // No lock can be had here (a folder that cannot be written):
            // hand over if a copy answers, else run without taking anybody's
            // channel.
            if (askRunningCopy(message, HandOverWaitMs))
                return true;
            listen();
            return false;
        }
        if (askRunningCopy(message, waitMs))
            return true;
        if (takeLock())
            continue;  // the running copy ended meanwhile
        switch (askUser(m_lock->holder(), message)) {
        case Waited::Answered:
        case Waited::EndThisStart:
            return true;
        case Waited::LockFree:
            break;
        case Waited::WaitMore:
            waitMs = WaitMoreMs;
            break;
        }
    }
}

SingleInstance::Waited SingleInstance::askUser(const QString& runningProcess, const QByteArray& message)
{
    // While the question is open, the hand-over is offered again and the
    // lock tried; either closes the question.
    Waited seen = Waited::WaitMore;
    QLocalSocket socket;
    QTimer watch;
    watch.setInterval(WatchIntervalMs);
    const auto settle = [&](Waited outcome) {
        if (seen != Waited::WaitMore)
            return;
        seen = outcome;
        watch.stop();
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    };
    connect(&socket, &QLocalSocket::connected, &watch, [&] {
        if (ownSocketAt(serverPath()))
            socket.write(message);
    });
    connect(&socket, &QLocalSocket::readyRead, &watch, [&] {
        char byte = 0;
        if (socket.getChar(&byte) && byte == Answer)
            settle(Waited::Answered);
    });
    connect(&watch, &QTimer::timeout, &watch, [&] {
        if (takeLock()) {
            settle(Waited::LockFree);
            return;
        }
        if (socket.state() == QLocalSocket::UnconnectedState)
            socket.connectToServer(serverPath());
    });
    watch.start();
    socket.connectToServer(serverPath());

    const bool wait = ui::Dialogs::question(
        nullptr, ApplicationTitle,
        QStringLiteral("Valtrove is already running (process %1), but it does not answer.\n"
                       "Do you want to wait for it? No ends this start.")
            .arg(runningProcess));
    watch.stop();
    socket.abort();
    if (seen != Waited::WaitMore)
        return seen;
    return wait ? Waited::WaitMore : Waited::EndThisStart;
}

bool SingleInstance::isListening() const { return m_server && m_server->isListening(); }

bool SingleInstance::askRunningCopy(const QByteArray& message, int waitMs)
{
    QLocalSocket socket;
    QEventLoop loop;
    bool finished = false;
    bool answered = false;
    auto finish = [&] {
        finished = true;
        loop.quit();
    };

    // A local loop instead of the blocking waits, so that a server in this
    // very thread (the running copy's own tests) can still answer.
    connect(&socket, &QLocalSocket::connected, &loop, [&] {
        if (!ownSocketAt(serverPath())) {
            finish();
            return;
        }
        socket.write(message);
    });
    connect(&socket, &QLocalSocket::readyRead, &loop, [&] {
        char byte = 0;
        answered = socket.getChar(&byte) && byte == Answer;
        finish();
    });
    connect(&socket, &QLocalSocket::errorOccurred, &loop, finish);
    connect(&socket, &QLocalSocket::disconnected, &loop, finish);
    QTimer::singleShot(waitMs, &loop, finish);

    socket.connectToServer(serverPath());
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    socket.abort();
    return answered;
}

void SingleInstance::listen()
{
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server, &QLocalServer::newConnection, this, &SingleInstance::takeConnections);
    // Holding the lock, this is the only running copy: a channel of that name
    // is left over from a copy that died (or from a server that is not a
    // copy of ours), and this user's own. Without the lock, nothing is
    // removed.
    if (m_lock && m_lock->isLocked())
        QLocalServer::removeServer(serverPath());
    if (!server->listen(serverPath())) {
        // Run as an ordinary copy; later starts will simply not find us.
        delete server;
        return;
    }
    m_server = server;
#ifdef Q_OS_UNIX
    struct stat info;
    if (::lstat(QFile::encodeName(server->fullServerName()).constData(), &info) == 0) {
        m_socketDevice = info.st_dev;
        m_socketInode = info.st_ino;
    }
#endif
}

bool SingleInstance::ownsSocketFile() const
{
#ifdef Q_OS_UNIX
    struct stat info;
    return m_server && ::lstat(QFile::encodeName(m_server->fullServerName()).constData(), &info) == 0
           && info.st_dev == m_socketDevice && info.st_ino == m_socketInode;
#else
    return true;
#endif
}

void SingleInstance::takeConnections()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readHandOver(socket); });
    }
}

void SingleInstance::readHandOver(QLocalSocket* socket)
{
    const HandOver handOver = parseHandOver(socket->peek(MaxOpenMessage));
    if (handOver.state == HandOver::Incomplete)
        return;  // more to come
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    if (handOver.state == HandOver::Invalid) {
        socket->abort();
        return;
    }
    // Only the message itself is read; whatever follows is never looked at.
    socket->read(handOver.length);
    socket->putChar(Answer);
    socket->flush();
    socket->disconnectFromServer();
    emit activationRequested(QString::fromLatin1(handOver.token));
    if (!handOver.files.isEmpty())
        emit filesHandedOver(handOver.files);
}

void BringToFront(QWidget* window, const QString& activationToken)
{
    QWidget* front = QApplication::activeModalWidget();
    if (!front)
        front = window;
    for (QWidget* w : {window, front}) {
        if (w && (w->windowState() & Qt::WindowMinimized))
            w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    }
    if (!front)
        return;
    front->raise();
    const bool wayland = QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
    if (wayland && isValidToken(activationToken.toLatin1())) {
        // The Wayland platform activates a window with the token it finds
        // here and takes it away once used; where the compositor offers no
        // activation, it is taken away here, so no program started later
        // inherits it.
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toLatin1());
        front->activateWindow();
        qunsetenv("XDG_ACTIVATION_TOKEN");
        return;
    }
    front->activateWindow();
}

}  // namespace valtrove
