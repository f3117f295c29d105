#include "ui/shell/single_instance.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace valtrove {

namespace {

// A starting copy waits this long in all for the running copy's answer.
constexpr int HandOverWaitMs = 1500;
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

bool SingleInstance::handOverToRunningCopy(const QStringList& files)
{
    if (askRunningCopy(files))
        return true;
    listen();
    return false;
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

bool SingleInstance::askRunningCopy(const QStringList& files)
{
    QByteArray message = HandOverMessage;
    if (!files.isEmpty()) {
        message = OpenMessage;
        for (const QString& file : files)
            message += QUrl::fromLocalFile(file).toEncoded() + '\n';
        message += '\n';
    }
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
    QTimer::singleShot(HandOverWaitMs, &loop, finish);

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
    // Nobody answered, so a channel of that name is left over from a copy
    // that ended without closing it (or one that hangs).
    QLocalServer::removeServer(m_key);
    if (!server->listen(m_key)) {
        // Run as an ordinary copy; later starts will simply not find us.
        delete server;
        return;
    }
    m_server = server;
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
