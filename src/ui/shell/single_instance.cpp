#include "ui/shell/single_instance.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QWidget>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace valtrove {

namespace {

// A starting copy waits this long in all for the running copy's answer.
constexpr int HandOverWaitMs = 1500;
const QByteArray HandOverMessage = QByteArrayLiteral("valtrove:activate\n");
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

bool SingleInstance::handOverToRunningCopy()
{
    if (askRunningCopy())
        return true;
    listen();
    return false;
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

bool SingleInstance::askRunningCopy()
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
        socket.write(HandOverMessage);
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
    if (socket->bytesAvailable() < HandOverMessage.size())
        return;
    // Only the message itself is read; whatever follows is never looked at.
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    if (socket->read(HandOverMessage.size()) != HandOverMessage) {
        socket->abort();
        return;
    }
    socket->putChar(Answer);
    socket->flush();
    socket->disconnectFromServer();
    emit activationRequested();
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
