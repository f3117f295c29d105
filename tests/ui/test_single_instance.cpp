#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QProcess>
#include <QRandomGenerator>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "ui/shell/single_instance.h"
#include "test_support.h"

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

using valtrove::SingleInstance;
using valtrove::ui::Dialogs;

namespace {

// Started again with VALTROVE_TEST_RUNNING_COPY=KEY, this program is a
// running copy of that key in a process of its own, which the tests stop and
// resume, and ends with status 0 when terminated. It is started from main:
// run from a static initializer, it would use globals of other files (the
// channel's messages among them) before they are constructed.
int runRunningCopy(const QByteArray& key)
{
    int argc = 1;
    char name[] = "running-copy";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    SingleInstance instance(QString::fromUtf8(key), nullptr);
    if (instance.handOverToRunningCopy())
        std::_Exit(3);
    std::printf("listening\n");
    std::fflush(stdout);
    std::signal(SIGTERM, [](int) { std::_Exit(0); });
    app.exec();
    std::_Exit(0);
}

// A running copy of `key` in another process.
struct RunningCopy {
    QProcess process;
    explicit RunningCopy(const QString& key)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VALTROVE_TEST_RUNNING_COPY"), key);
        process.setProcessEnvironment(env);
        process.start(QCoreApplication::applicationFilePath(), {});
    }
    bool listening()
    {
        return process.waitForReadyRead(15000) && process.readAll() == "listening\n";
    }
    ~RunningCopy()
    {
        valtrove::test::signalProcess(process, SIGCONT);
        process.kill();
        process.waitForFinished(5000);
    }
};

QList<valtrove::ui::RecordedMessage> questions()
{
    QList<valtrove::ui::RecordedMessage> asked;
    for (const auto& message : Dialogs::takeMessages())
        if (message.icon == QMessageBox::Question)
            asked << message;
    return asked;
}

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
ino_t inodeOf(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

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
        QLocalServer squatter;
        QVERIFY(squatter.listen(key));
        QSignalSpy connections(&squatter, &QLocalServer::newConnection);
        QCOMPARE(::chown(QFile::encodeName(socketPath(key)).constData(), 65534, 65534), 0);

        SingleInstance starting(key, nullptr);
        QVERIFY(!starting.handOverToRunningCopy());
        QTest::qWait(100);
        QCOMPARE(connections.count(), 0);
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

    // A running copy that is stopped (SIGSTOP): the new start names it and,
    // told to end, ends; the stopped copy's channel and lock stay. Resumed,
    // it answers the next start again.
    void stoppedCopyIsNamedAndKeepsItsChannel()
    {
#ifndef Q_OS_UNIX
        QSKIP("Stopping a process is a Unix signal");
#else
        Dialogs::takeMessages();
        const QString key = uniqueKey();
        RunningCopy running(key);
        QVERIFY(running.listening());
        const QString socket = socketPath(key);
        const ino_t before = inodeOf(socket);
        QVERIFY(before != 0);
        const qint64 pid = running.process.processId();
        QVERIFY(valtrove::test::signalProcess(running.process, SIGSTOP));

        SingleInstance starting(key, nullptr);
        Dialogs::setNextAnswer(false);  // end this start
        QVERIFY(starting.handOverToRunningCopy());
        QVERIFY(!starting.isListening());
        const auto asked = questions();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].text, QStringLiteral("Valtrove is already running (process %1), but it does not answer.\n"
                                               "Do you want to wait for it? No ends this start.")
                                    .arg(pid));
        QCOMPARE(inodeOf(socket), before);
        QVERIFY(QFileInfo::exists(starting.lockFilePath()));

        QVERIFY(valtrove::test::signalProcess(running.process, SIGCONT));
        SingleInstance later(key, nullptr);
        QVERIFY(later.handOverToRunningCopy());
        QVERIFY(questions().isEmpty());
#endif
    }

    // Waiting for a stopped copy that is killed meanwhile: its lock is stale
    // by its process id, so the waiting start becomes the running copy.
    void waitingStartTakesOverFromAKilledCopy()
    {
#ifndef Q_OS_UNIX
        QSKIP("Stopping a process is a Unix signal");
#else
        Dialogs::takeMessages();
        const QString key = uniqueKey();
        RunningCopy running(key);
        QVERIFY(running.listening());
        QVERIFY(valtrove::test::signalProcess(running.process, SIGSTOP));

        Dialogs::setNextAnswer(true);  // wait
        Dialogs::setNextAnswer(false);
        // Killed and reaped at once: a child not yet reaped still holds its
        // process id, and with it the lock.
        QTimer::singleShot(2500, [&running] {
            valtrove::test::signalProcess(running.process, SIGKILL);
            running.process.waitForFinished(5000);
        });
        SingleInstance starting(key, nullptr);
        QVERIFY(!starting.handOverToRunningCopy());
        QVERIFY(starting.isListening());
        QVERIFY(questions().size() <= 1);

        SingleInstance later(key, nullptr);
        QVERIFY(later.handOverToRunningCopy());
#endif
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

// The usual test main, under another name, so that main can start the
// running copy instead.
#define main runTests
VALTROVE_TEST_MAIN(TestSingleInstance)
#undef main

int main(int argc, char** argv)
{
    const QByteArray key = qgetenv("VALTROVE_TEST_RUNNING_COPY");
    if (!key.isEmpty())
        return runRunningCopy(key);
    return runTests(argc, argv);
}
#include "test_single_instance.moc"
