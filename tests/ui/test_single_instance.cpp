#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QRandomGenerator>

#include "ui/shell/single_instance.h"
#include "test_support.h"

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

using valtrove::SingleInstance;

namespace {

QString uniqueKey()
{
    return QStringLiteral("valtrove-test-%1-%2")
        .arg(QCoreApplication::applicationPid())
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

QString socketPath(const QString& key)
{
    return QDir::cleanPath(QDir::tempPath()) + QLatin1Char('/') + key;
}

#ifdef Q_OS_UNIX
// What a copy that crashed leaves behind: a socket file nobody listens on.
bool makeDeadSocket(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    qstrncpy(address.sun_path, bytes.constData(), sizeof(address.sun_path));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound;
}
#endif

}  // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void channelNamedAfterExecutableAndUser()
    {
        const QString key = SingleInstance::defaultKey();
        QVERIFY(key.contains(QStringLiteral("test_single_instance")));
#ifdef Q_OS_UNIX
        QVERIFY(key.endsWith(QLatin1Char('-') + QString::number(::getuid())));
#endif
        QCOMPARE(SingleInstance().key(), key);
    }

    void laterStartsHandOverToTheRunningCopy()
    {
        const QString key = uniqueKey();
        SingleInstance running(key, nullptr);
        QSignalSpy activations(&running, &SingleInstance::activationRequested);
        QVERIFY(!running.handOverToRunningCopy());
        QVERIFY(running.isListening());

        for (int start = 1; start <= 2; ++start) {
            SingleInstance second(key, nullptr);
            QVERIFY(second.handOverToRunningCopy());
            QVERIFY(!second.isListening());
            QTRY_COMPARE(activations.count(), start);
        }
#ifdef Q_OS_UNIX
        // Only this user may reach the channel.
        const QFileInfo socket(socketPath(key));
        QVERIFY(socket.exists());
        QCOMPARE(socket.permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup
                                         | QFile::WriteGroup),
                 QFileDevice::Permissions());
#endif
    }

    // A later start with files hands them over, whatever bytes their names
    // hold; the running copy is activated as well.
    void laterStartsHandTheirFilesOver()
    {
        const QString key = uniqueKey();
        SingleInstance running(key, nullptr);
        QSignalSpy activations(&running, &SingleInstance::activationRequested);
        QSignalSpy handed(&running, &SingleInstance::filesHandedOver);
        QVERIFY(!running.handOverToRunningCopy());

        const QStringList files{QStringLiteral("/tmp/a menu.vtm"), QStringLiteral("/tmp/line\nbreak%20.html"),
                                QStringLiteral("/tmp/\u00e9t\u00e9.vtm")};
        SingleInstance second(key, nullptr);
        QVERIFY(second.handOverToRunningCopy(files));
        QTRY_COMPARE(handed.count(), 1);
        QCOMPARE(handed.at(0).at(0).toStringList(), files);
        QCOMPARE(activations.count(), 1);
    }

    void staleChannelDoesNotBlockStartUp_data()
    {
        QTest::addColumn<bool>("deadSocket");
        QTest::newRow("plain file") << false;
        QTest::newRow("socket of a crashed copy") << true;
    }
    void staleChannelDoesNotBlockStartUp()
    {
#ifndef Q_OS_UNIX
        QSKIP("Channels leave no files behind here");
#else
        QFETCH(bool, deadSocket);
        const QString key = uniqueKey();
        const QString path = socketPath(key);
        if (deadSocket) {
            QVERIFY(makeDeadSocket(path));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(QFileInfo::exists(path));

        QElapsedTimer timer;
        timer.start();
        SingleInstance starting(key, nullptr);
        QVERIFY(!starting.handOverToRunningCopy());
        QVERIFY(timer.elapsed() < 1000);
        QVERIFY(starting.isListening());

        // It really is the running copy now.
        SingleInstance later(key, nullptr);
        QVERIFY(later.handOverToRunningCopy());
#endif
    }

    // Another account's server under our channel name (say, planted in the
    // shared temporary folder) must not be able to end our start-up.
    void channelOfAnotherAccountIsNotTrusted()
    {
#ifndef Q_OS_UNIX
        QSKIP("Unix sockets only");
#else
        if (::geteuid() != 0)
            QSKIP("Needs root to hand the socket to another account");
        const QString key = uniqueKey();
        SingleInstance squatter(key, nullptr);
        QVERIFY(!squatter.handOverToRunningCopy());
        QSignalSpy activations(&squatter, &SingleInstance::activationRequested);
        QCOMPARE(::chown(QFile::encodeName(socketPath(key)).constData(), 65534, 65534), 0);

        SingleInstance starting(key, nullptr);
        QVERIFY(!starting.handOverToRunningCopy());
        QCOMPARE(activations.count(), 0);
#endif
    }

    // A running copy that hangs: the new copy waits a bounded time, then runs.
    void silentCopyLetsNewCopyRun()
    {
        const QString key = uniqueKey();
        QLocalServer hung;
        hung.setSocketOptions(QLocalServer::UserAccessOption);
        QVERIFY(hung.listen(key));

        QElapsedTimer timer;
        timer.start();
        SingleInstance starting(key, nullptr);
        QVERIFY(!starting.handOverToRunningCopy());
        QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(starting.isListening());
    }

    void bringToFrontRestoresMinimisedWindow()
    {
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.setWindowState(window.windowState() | Qt::WindowMinimized);
        valtrove::BringToFront(&window);
        QVERIFY(!(window.windowState() & Qt::WindowMinimized));
        QTRY_COMPARE(QApplication::activeWindow(), &window);
    }

    void bringToFrontPrefersTheModalWindow()
    {
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QDialog modal(&window);
        modal.setModal(true);
        modal.show();
        QVERIFY(QTest::qWaitForWindowExposed(&modal));
        // The About box can be minimised on its own.
        modal.setWindowState(modal.windowState() | Qt::WindowMinimized);
        window.setWindowState(window.windowState() | Qt::WindowMinimized);

        valtrove::BringToFront(&window);
        QVERIFY(!(window.windowState() & Qt::WindowMinimized));
        QVERIFY(!(modal.windowState() & Qt::WindowMinimized));
        QTRY_COMPARE(QApplication::activeWindow(), &modal);
    }
};

VALTROVE_TEST_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
