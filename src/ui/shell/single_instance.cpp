#include "ui/shell/single_instance.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include "ui/widgets/dialogs.h"

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace valtrove {

namespace {

// A starting copy waits this long in all for the running copy's answer.
constexpr int HandOverWaitMs = 1500;
// After the user chose to wait, the next try waits this long before asking again.
constexpr int WaitMoreMs = 10000;
// While the user is asked, the running copy and its lock are tried this often.
constexpr int WatchIntervalMs = 250;
const QByteArray HandOverMessage = QByteArrayLiteral("valtrove:activate\n");
// Followed by one file URL a line (percent-encoded, so no path can break the
// lines) and an empty line.
const QByteArray OpenMessage = QByteArrayLiteral("valtrove:open\n");
constexpr qsizetype MaxOpenMessage = 256 * 1024;
constexpr char Answer = '\x06';

QString currentUser()
{
#ifdef Q_OS_UNIX
    return QString::number(::getuid());
#else
    return qEnvironmentVariable("USERNAME");
#endif
}

// The channel lives in the shared temporary folder; a socket planted there
// by another account must not be able to end our start-up.
bool ownedByCurrentUser(const QString& socketPath)
{
#ifdef Q_OS_UNIX
    return QFileInfo(socketPath).ownerId() == ::getuid();
#else
    Q_UNUSED(socketPath);
    return true;
#endif
}

}  // namespace

SingleInstance::SingleInstance(QObject* parent)
    : SingleInstance(defaultKey(), parent)
{
}

SingleInstance::SingleInstance(const QString& key, QObject* parent)
    : QObject(parent)
    , m_key(key)
{
}

QString SingleInstance::defaultKey()
{
    const QString exeName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return QStringLiteral("valtrove-") + exeName + QLatin1Char('-') + currentUser();
}

SingleInstance::~SingleInstance()
{
    // A server closed by Qt removes the socket file of its name. Should that
    // name lead to another copy's socket by now, the server is left to the
    // end of the process, which closes it without touching the file.
    if (m_server && !ownsSocketFile())
        m_server->setParent(nullptr);
}

QString SingleInstance::lockFilePath() const
{
    return QDir::cleanPath(QDir::tempPath()) + QLatin1Char('/') + m_key + QStringLiteral(".lock");
}

bool SingleInstance::takeLock()
{
    if (!m_lock) {
        m_lock = std::make_unique<QLockFile>(lockFilePath());
        // No time-out: a lock is stale only when its process is gone, which
        // tryLock() checks by the process id in the file.
        m_lock->setStaleLockTime(0);
    }
    return m_lock->isLocked() || m_lock->tryLock(0);
}

bool SingleInstance::handOverToRunningCopy(const QStringList& files)
{
    QByteArray message = HandOverMessage;
    if (!files.isEmpty()) {
        message = OpenMessage;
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
        if (m_lock->error() != QLockFile::LockFailedError) {
            // No lock can be had here (a file of another account, a folder
            // that cannot be written): hand over if a copy answers, else run
            // without taking anybody's channel.
            if (askRunningCopy(message, HandOverWaitMs))
                return true;
            listen();
            return false;
        }
        if (askRunningCopy(message, waitMs))
            return true;
        if (takeLock())
            continue;  // the running copy ended meanwhile
        qint64 pid = 0;
        QString host, application;
        m_lock->getLockInfo(&pid, &host, &application);
        switch (askUser(pid, message)) {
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

SingleInstance::Waited SingleInstance::askUser(qint64 pid, const QByteArray& message)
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
        if (ownedByCurrentUser(socket.fullServerName()))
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
            socket.connectToServer(m_key);
    });
    watch.start();
    socket.connectToServer(m_key);

    const bool wait = ui::Dialogs::question(
        nullptr, ApplicationTitle,
        QStringLiteral("Valtrove is already running (process %1), but it does not answer.\n"
                       "Do you want to wait for it? No ends this start.")
            .arg(pid));
    watch.stop();
    socket.abort();
    if (seen != Waited::WaitMore)
        return seen;
    return wait ? Waited::WaitMore : Waited::EndThisStart;
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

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
        if (!ownedByCurrentUser(socket.fullServerName())) {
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

    socket.connectToServer(m_key);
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
    // copy of ours). Without the lock, nothing is removed.
    if (m_lock && m_lock->isLocked())
        QLocalServer::removeServer(m_key);
    if (!server->listen(m_key)) {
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
    QStringList files;
    const QByteArray start = socket->peek(OpenMessage.size());
    if (OpenMessage.startsWith(start) && start.size() < OpenMessage.size())
        return;  // more to come
    if (start == OpenMessage) {
        // The list ends with an empty line; the rest is never looked at.
        const QByteArray waiting = socket->peek(MaxOpenMessage);
        const qsizetype end = waiting.indexOf("\n\n", OpenMessage.size() - 1);
        if (end < 0) {
            if (waiting.size() >= MaxOpenMessage)
                socket->abort();
            return;
        }
        disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
        const QByteArray list = socket->read(end + 2).mid(OpenMessage.size());
        for (const QByteArray& line : list.split('\n')) {
            const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
            if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isAbsolute())
                files << url.toLocalFile();
        }
    } else {
        if (socket->bytesAvailable() < HandOverMessage.size())
            return;
        // Only the message itself is read; whatever follows is never looked at.
        disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
        if (socket->read(HandOverMessage.size()) != HandOverMessage) {
            socket->abort();
            return;
        }
    }
    socket->putChar(Answer);
    socket->flush();
    socket->disconnectFromServer();
    emit activationRequested();
    if (!files.isEmpty())
        emit filesHandedOver(files);
}

void BringToFront(QWidget* window)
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
    front->activateWindow();
}

}  // namespace valtrove
