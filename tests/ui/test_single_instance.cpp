/*
 * Checks, against real sockets, lock files and processes, that one copy of the program serves each
 * key and that later starts reach it. Most tests build several SingleInstance objects with one key
 * in this process: the first handOverToRunningCopy() returns false and listens, and the next ones
 * return true once their request is delivered. Where a copy must be stopped or killed, the
 * executable starts itself again and main turns that process into the running copy. Environment
 * variables and recorded dialog messages are shared by the whole process, so tests set them before
 * building an instance and restore or drain them. The last tests cover raising a window.
 */
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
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
    // QCoreApplication keeps referring to argc and argv, so they are locals that outlive it; the
    // name is a writable array because argv holds non-const pointers.
    int argc = 1;
    char name[] = "running-copy";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    SingleInstance instance(QString::fromUtf8(key), nullptr);
    // True here means another copy already holds the key. The process then leaves without printing
    // its line, so listening() in the parent fails instead of a test going on with the wrong copy.
    if (instance.handOverToRunningCopy())
        std::_Exit(3);
    // Printed only once the channel is up, because the parent takes this line as leave to stop the
    // process or to start further copies.
    std::printf("listening\n");
    // Standard output into a pipe is buffered in blocks; without the flush the line would sit in
    // the buffer while the event loop runs, and the parent would give up after 15 seconds.
    std::fflush(stdout);
    // _Exit may be called from a signal handler, whereas exit would run destructors and atexit
    // functions in the middle of whatever was interrupted.
    std::signal(SIGTERM, [](int) { std::_Exit(0); });
    app.exec();
    std::_Exit(0);
}

// A running copy of `key` in another process, run under `wrapper` when given.
struct RunningCopy {
    QProcess process;
    // With no wrapper the command is just this executable. With one, such as unshare and its
    // options, the wrapper becomes the program and the executable its last argument, so
    // process.processId() is then the wrapper's id and not the copy's.
    explicit RunningCopy(const QString& key, const QStringList& wrapper = {})
    {
        // setProcessEnvironment replaces the whole environment, so the key is added to a copy of
        // the present one; the child then sees the same folder variables and looks for its channel
        // in the same place.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VALTROVE_TEST_RUNNING_COPY"), key);
        process.setProcessEnvironment(env);
        const QStringList command = wrapper + QStringList{QCoreApplication::applicationFilePath()};
        process.start(command.first(), command.mid(1));
    }
    // False when nothing arrives in 15 seconds or when the output is anything but the exact line.
    // Reading consumes the line, so this can succeed once for a copy.
    bool listening() { return process.waitForReadyRead(15000) && process.readAll() == "listening\n"; }
    ~RunningCopy()
    {
        // A failed QVERIFY returns from the test at once, possibly while the copy is stopped.
        // Resuming, killing and reaping it here keeps it from outliving the test.
        valtrove::test::signalProcess(process, SIGCONT);
        process.kill();
        process.waitForFinished(5000);
    }
};

// Takes the recorded messages and returns those with the question icon, dropping the rest. A
// second call therefore reports only what was asked since the first.
QList<valtrove::ui::RecordedMessage> questions()
{
    QList<valtrove::ui::RecordedMessage> asked;
    for (const auto& message : Dialogs::takeMessages())
        if (message.icon == QMessageBox::Question)
            asked << message;
    return asked;
}

// The process id keeps runs side by side apart and the random number keeps the tests of one run
// apart. The number is padded to eight hexadecimal digits, so 0x1a2b ends the key as 00001a2b.
QString uniqueKey()
{
    return QStringLiteral("valtrove-test-%1-%2")
        .arg(QCoreApplication::applicationPid())
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

// Where a start of `key` would put its channel now.
QString socketPath(const QString& key) { return SingleInstance(key, nullptr).serverPath(); }

// Environment variables set (a null value: removed) for the life of the
// object, then restored.
class Environment {
public:
    Environment() = default;
    // A copy would restore the same variables a second time, perhaps over values set since.
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;
    // The old state is recorded before the change. Only a null value removes the variable; an
    // empty one that is not null goes to qputenv.
    void set(const char* name, const QByteArray& value)
    {
        m_saved.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~Environment()
    {
        // Undone from last to first, so that a variable set twice gets its first value back: with
        // 1 changed to 2 and then to 3, the list holds 1 and 2, and going backwards ends on 1,
        // while going forwards would end on 2.
        for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
            if (it->wasSet)
                qputenv(it->name.constData(), it->value);
            else
                qunsetenv(it->name.constData());
        }
    }

private:
    struct Saved {
        QByteArray name;
        // Tells a variable that was empty from one that was absent, since qgetenv gives an empty
        // array for both.
        bool wasSet;
        QByteArray value;
    };
    QList<Saved> m_saved;
};

#ifdef Q_OS_UNIX
// Uses lstat, so a link is reported as itself and not as its target; 0 stands for a path that
// cannot be examined. Comparing the number before and after shows whether the same socket file is
// still in place.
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
    // The path has to fit into sun_path, because a longer one is cut and the socket would be bound
    // under another name.
    qstrncpy(address.sun_path, bytes.constData(), sizeof(address.sun_path));
    // bind creates the socket file. No listen follows and close does not remove the file, so what
    // remains refuses connections, as after a crash.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound;
}
#endif

}  // namespace

// Every test that opens a channel takes a fresh key from uniqueKey(), so no test can meet a
// channel left by another. Slots ending in _data supply the rows for the test of the same name.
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
        // An instance built without arguments takes the default key.
        QCOMPARE(SingleInstance().key(), key);
    }

    void laterStartsHandOverToTheRunningCopy()
    {
        const QString key = uniqueKey();
        SingleInstance running(key, nullptr);
        // The spy is attached before the channel opens, so no activation can slip by uncounted.
        QSignalSpy activations(&running, &SingleInstance::activationRequested);
        QVERIFY(!running.handOverToRunningCopy());
        QVERIFY(running.isListening());

        for (int start = 1; start <= 2; ++start) {
            SingleInstance second(key, nullptr);
            QVERIFY(second.handOverToRunningCopy());
            QVERIFY(!second.isListening());
            // The count must equal the number of starts so far, which means one activation for
            // each. It is polled because the signal may need the event loop to run first.
            QTRY_COMPARE(activations.count(), start);
        }
#ifdef Q_OS_UNIX
        // Only this user may reach the channel.
        const QFileInfo socket(running.serverPath());
        QVERIFY(socket.exists());
        // The mask keeps only the read and write bits of group and others, and none may be left:
        // mode 0600 or 0700 passes, 0660 does not.
        QCOMPARE(socket.permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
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

        // Each name tests the encoding differently: a space, a line break that could split one
        // name into two, a literal %20 that must not come back as a space, and letters outside
        // ASCII.
        const QStringList files{QStringLiteral("/tmp/a menu.vtm"), QStringLiteral("/tmp/line\nbreak%20.html"),
                                QStringLiteral("/tmp/\u00e9t\u00e9.vtm")};
        SingleInstance second(key, nullptr);
        QVERIFY(second.handOverToRunningCopy(files));
        QTRY_COMPARE(handed.count(), 1);
        QCOMPARE(handed.at(0).at(0).toStringList(), files);
        // Three files still make one activation, not one for each file.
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
        // The helper's temporary instance only works out the path and never tries to hand over, so
        // the place is still free for the leftover put there next.
        const QString path = socketPath(key);
        QVERIFY(!path.isEmpty());
        if (deadSocket) {
            QVERIFY(makeDeadSocket(path));
        } else {
            // The file object closes at the end of this block and leaves an empty ordinary file at
            // the channel's path.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(QFileInfo::exists(path));

        QElapsedTimer timer;
        timer.start();
        SingleInstance starting(key, nullptr);
        QVERIFY(!starting.handOverToRunningCopy());
        // A leftover has to be recognised quickly; the start must not sit through a wait meant for
        // a copy that is alive but silent.
        QVERIFY(timer.elapsed() < 1000);
        QVERIFY(starting.isListening());

        // It really is the running copy now.
        SingleInstance later(key, nullptr);
        // A real hand-over proves more than isListening(): the new socket can be reached at the
        // path a later start works out.
        QVERIFY(later.handOverToRunningCopy());
#endif
    }

    // Whatever another account (or a link) put where the channel goes is
    // never used, written or connected to: the channel takes a fresh name
    // beside it, and later starts find it there.
    void filesOfAnotherAccountAreNotUsed_data()
    {
        QTest::addColumn<QString>("planted");
        for (const char* planted :
             {"lock file", "link at the lock", "hard link at the lock", "server", "folder", "link at the folder"})
            QTest::newRow(planted) << QString::fromLatin1(planted);
    }
    // Each row works out the usual path, puts something there that belongs to another account or
    // leads elsewhere, and starts two copies. The first must move to a new path, the second must
    // find that path and hand over, and the planted item, the victim file and the other server
    // must be left as they were.
    void filesOfAnotherAccountAreNotUsed()
    {
#ifndef Q_OS_UNIX
        QSKIP("Unix accounts only");
#else
        // Giving a file to another owner with lchown takes root.
        if (::geteuid() != 0)
            QSKIP("Needs root to give files to another account");
        QFETCH(QString, planted);
        constexpr uid_t nobody = 65534;
        QTemporaryDir runtime, temp;
        QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        Environment environment;
        environment.set("TMPDIR", QFile::encodeName(temp.path()));
        const bool folder = planted.contains(QStringLiteral("folder"));
        // The folder rows remove the runtime folder variable, so the channel falls back to a
        // folder inside TMPDIR, and that is the folder those rows tamper with.
        environment.set("XDG_RUNTIME_DIR", folder ? QByteArray() : QFile::encodeName(runtime.path()));

        const QString key = uniqueKey();
        // Asked for while nothing is planted yet. In the folder rows this also creates the
        // fallback folder, which the branches below count on.
        const QString usual = socketPath(key);
        const QString victim = temp.filePath(QStringLiteral("victim"));
        {
            QFile file(victim);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("the user's own\n");
        }
        QLocalServer squatter;
        // Counts connections to the foreign server; the test ends by requiring none.
        QSignalSpy connections(&squatter, &QLocalServer::newConnection);
        QString plantedPath;
        if (planted == QLatin1String("lock file")) {
            plantedPath = usual + QStringLiteral(".lock");
            QVERIFY(QFile(plantedPath).open(QIODevice::WriteOnly));
        } else if (planted == QLatin1String("link at the lock")) {
            plantedPath = usual + QStringLiteral(".lock");
            QVERIFY(QFile::link(victim, plantedPath));
        } else if (planted == QLatin1String("hard link at the lock")) {
            plantedPath = usual + QStringLiteral(".lock");
            QCOMPARE(::link(QFile::encodeName(victim).constData(), QFile::encodeName(plantedPath).constData()), 0);
        } else if (planted == QLatin1String("server")) {
            plantedPath = usual;
            QVERIFY(squatter.listen(plantedPath));
        } else if (planted == QLatin1String("folder")) {
            plantedPath = QFileInfo(usual).path();
            QVERIFY(QFileInfo(plantedPath).isDir());
            // Gives mode 0707, open to others, before the folder changes owner below.
            QVERIFY(QFile::setPermissions(plantedPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                           | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
        } else {
            plantedPath = QFileInfo(usual).path();
            // The real folder makes way for a link to a folder named elsewhere. Anything written
            // through the link would show up there, and the check below wants it empty.
            QVERIFY(QDir(plantedPath).removeRecursively());
            QVERIFY(QDir().mkpath(temp.filePath(QStringLiteral("elsewhere"))));
            QVERIFY(QFile::link(temp.filePath(QStringLiteral("elsewhere")), plantedPath));
        }
        // lchown changes a link itself, not its target. A hard link is skipped because it shares
        // its inode with the victim: changing its owner would change the victim's too, and this
        // row is about a file of the user's own under a second name.
        if (planted != QLatin1String("hard link at the lock"))
            QCOMPARE(::lchown(QFile::encodeName(plantedPath).constData(), nobody, nobody), 0);

        SingleInstance starting(key, nullptr);
        QSignalSpy activations(&starting, &SingleInstance::activationRequested);
        QVERIFY(!starting.handOverToRunningCopy());
        QVERIFY(starting.isListening());
        // The path changes during the hand-over attempt, once the usual place has been found
        // unfit.
        QVERIFY(starting.serverPath() != usual);
        QVERIFY(!starting.serverPath().startsWith(temp.filePath(QStringLiteral("elsewhere"))));
        QCOMPARE(QFileInfo(starting.lockFilePath()).path(), QFileInfo(starting.serverPath()).path());

        SingleInstance later(key, nullptr);
        // Compared before the second copy hands over, so it must find the new path on its own when
        // it is built.
        QCOMPARE(later.serverPath(), starting.serverPath());
        QVERIFY(later.handOverToRunningCopy());
        QTRY_COMPARE(activations.count(), 1);
        QCOMPARE(connections.count(), 0);
        QCOMPARE(valtrove::test::readAll(victim), QByteArray("the user's own\n"));
        // Only the row with the linked folder creates this folder; in the others it does not
        // exist, and QDir reports that as empty too.
        QVERIFY(QDir(temp.filePath(QStringLiteral("elsewhere"))).isEmpty());
        struct stat info;
        // The planted item must still exist: it is passed over, not deleted.
        QCOMPARE(::lstat(QFile::encodeName(plantedPath).constData(), &info), 0);
#endif
    }

    // The channel's folder is one only this user may enter: the runtime
    // folder when it is such, else a folder of this user's own made in the
    // temporary folder.
    void channelIsInAPrivateFolder_data()
    {
        // A mode of -1 leaves the variable unset; the temporary folder itself then gets 0700,
        // which plays no part in the result.
        QTest::addColumn<int>("runtimeMode");  // -1: no runtime folder
        QTest::addColumn<bool>("inRuntime");
        QTest::newRow("private runtime folder") << 0700 << true;
        QTest::newRow("runtime folder others may enter") << 0755 << false;
        QTest::newRow("no runtime folder") << -1 << false;
    }
    void channelIsInAPrivateFolder()
    {
#ifndef Q_OS_UNIX
        QSKIP("Unix folders only");
#else
        QFETCH(int, runtimeMode);
        QFETCH(bool, inRuntime);
        QTemporaryDir runtime, temp;
        QCOMPARE(::chmod(QFile::encodeName(runtime.path()).constData(), mode_t(runtimeMode < 0 ? 0700 : runtimeMode)),
                 0);
        Environment environment;
        environment.set("TMPDIR", QFile::encodeName(temp.path()));
        environment.set("XDG_RUNTIME_DIR", runtimeMode < 0 ? QByteArray() : QFile::encodeName(runtime.path()));

        SingleInstance running(uniqueKey(), nullptr);
        QVERIFY(!running.handOverToRunningCopy());
        QVERIFY(running.isListening());
        const QString folder = QFileInfo(running.serverPath()).path();
        QCOMPARE(QFileInfo(running.lockFilePath()).path(), folder);
        if (inRuntime) {
            QCOMPARE(folder, runtime.path());
        } else {
            // The fallback folder carries the effective user id, so for user 1000 it is
            // valtrove-1000 inside TMPDIR.
            QCOMPARE(folder, temp.filePath(QStringLiteral("valtrove-%1").arg(::geteuid())));
            struct stat info;
            // lstat does not follow links, so a link to a folder would fail the S_ISDIR check.
            // Masking with 0777 then leaves the permission bits without the file type.
            QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &info), 0);
            QVERIFY(S_ISDIR(info.st_mode));
            QCOMPARE(info.st_mode & 0777, mode_t(0700));
            QCOMPARE(info.st_uid, ::geteuid());
        }
#endif
    }

    // The session part of the channel name: the display a start shows its
    // windows on, as a name that stays inside the channel's folder.
    void sessionNames_data()
    {
        QTest::addColumn<QByteArray>("wayland");
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<QByteArray>("session");
        QTest::addColumn<QString>("expected");  // "*": only checked to be a safe name
        // A null array makes Environment remove the variable, so the displays of the machine
        // running the tests do not leak into the rows.
        const QByteArray none;
        QTest::newRow("none") << none << none << none << QString();
        QTest::newRow("X display") << none << QByteArray(":42") << none << QStringLiteral(":42");
        // The screen number is dropped, :42.1 giving :42, so starts on two screens of one display
        // share a channel. The session id c3 is ignored because a display is known.
        QTest::newRow("screen of an X display")
            << none << QByteArray(":42.1") << QByteArray("c3") << QStringLiteral(":42");
        QTest::newRow("remote X display")
            << none << QByteArray("host.example:10.0") << none << QStringLiteral("host.example:10");
        QTest::newRow("Wayland before X")
            << QByteArray("wayland-1") << QByteArray(":0") << QByteArray("c3") << QStringLiteral("wayland-1");
        QTest::newRow("login session alone") << none << none << QByteArray("c3") << QStringLiteral("c3");
        // A slash becomes %2F and a space %20 while the dots stay, so the result is one file name
        // and not a path.
        QTest::newRow("no way out of the folder")
            << QByteArray("../../x y") << none << none << QStringLiteral("..%2F..%2Fx%20y");
        // 300 slashes would grow to 900 characters when encoded, so this row exercises the limit
        // of 40.
        QTest::newRow("long") << QByteArray(300, '/') << none << none << QStringLiteral("*");
    }
    void sessionNames()
    {
        QFETCH(QByteArray, wayland);
        QFETCH(QByteArray, display);
        QFETCH(QByteArray, session);
        QFETCH(QString, expected);
        Environment environment;
        environment.set("WAYLAND_DISPLAY", wayland);
        environment.set("DISPLAY", display);
        environment.set("XDG_SESSION_ID", session);
        const QString name = SingleInstance::sessionName();
        if (expected != QLatin1String("*"))
            QCOMPARE(name, expected);
        // These checks hold for every row, including the one whose exact name is left open with an
        // asterisk.
        QVERIFY(!name.contains(QLatin1Char('/')));
        QVERIFY(name.size() <= 40);
        QVERIFY(SingleInstance::defaultKey().contains(name));
    }

    // The starting copy's window activation token travels with the hand-over;
    // what is not a token does not.
    void activationTokenGoesToTheRunningCopy_data()
    {
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("received");
        QTest::newRow("token") << QByteArray("kwin-1234_ab.CD/9") << QStringList()
                               << QStringLiteral("kwin-1234_ab.CD/9");
        QTest::newRow("token and files") << QByteArray("t0k3n") << QStringList{QStringLiteral("/tmp/a b.vtm")}
                                         << QStringLiteral("t0k3n");
        QTest::newRow("no token") << QByteArray() << QStringList() << QString();
        QTest::newRow("space") << QByteArray("a b") << QStringList() << QString();
        // Sent as it is, this value would add a line of its own to the message, which is made of
        // lines.
        QTest::newRow("line break") << QByteArray("a\nvaltrove:activate") << QStringList() << QString();
    }
    // A value that is not a token is left out, but the activation and any files still arrive; the
    // receiver then gets an empty string.
    void activationTokenGoesToTheRunningCopy()
    {
        QFETCH(QByteArray, token);
        QFETCH(QStringList, files);
        QFETCH(QString, received);
        const QString key = uniqueKey();
        SingleInstance running(key, nullptr);
        QSignalSpy activations(&running, &SingleInstance::activationRequested);
        QSignalSpy handed(&running, &SingleInstance::filesHandedOver);
        QVERIFY(!running.handOverToRunningCopy());

        Environment environment;
        // Set only after the running copy has opened its channel and before the second one is
        // built, so the token belongs to the start that hands over.
        environment.set("XDG_ACTIVATION_TOKEN", token);
        SingleInstance second(key, nullptr);
        QVERIFY(second.handOverToRunningCopy(files));
        QTRY_COMPARE(activations.count(), 1);
        QCOMPARE(activations.at(0).at(0).toString(), received);
        // Without files, filesHandedOver is not emitted at all, rather than emitted with an empty
        // list.
        QCOMPARE(handed.count(), files.isEmpty() ? 0 : 1);
        if (!files.isEmpty())
            QCOMPARE(handed.at(0).at(0).toStringList(), files);
    }

    // The running copy answers only a whole, well-formed hand-over.
    void handOverMessagesAreChecked_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("token");
        QTest::newRow("token and activation")
            << QByteArray("valtrove:token t1\nvaltrove:activate\n") << true << QStringLiteral("t1");
        QTest::newRow("empty token") << QByteArray("valtrove:token \nvaltrove:activate\n") << false << QString();
        QTest::newRow("two tokens") << QByteArray("valtrove:token a\nvaltrove:token b\nvaltrove:activate\n") << false
                                    << QString();
        QTest::newRow("token alone") << QByteArray("valtrove:token a\nhello\n") << false << QString();
        // 2000 bytes with no line break: the running copy must drop the connection and not go on
        // collecting in the hope of an end.
        QTest::newRow("endless token") << "valtrove:token " + QByteArray(2000, 'a') << false << QString();
    }
    void handOverMessagesAreChecked()
    {
        QFETCH(QByteArray, message);
        QFETCH(bool, answered);
        QFETCH(QString, token);
        SingleInstance running(uniqueKey(), nullptr);
        QSignalSpy activations(&running, &SingleInstance::activationRequested);
        QVERIFY(!running.handOverToRunningCopy());

        // A bare socket stands in for the starting copy, so that messages can be sent which
        // SingleInstance itself would not produce.
        QLocalSocket client;
        client.connectToServer(running.serverPath());
        QTRY_COMPARE(client.state(), QLocalSocket::ConnectedState);
        client.write(message);
        // Ends on either outcome, an answer or a closed connection, so refused messages do not
        // have to run into a timeout.
        QTRY_VERIFY(client.bytesAvailable() > 0 || client.state() == QLocalSocket::UnconnectedState);
        // read(1) gives an empty array when the connection closed without an answer, which
        // compares unequal and so matches the rows marked false.
        QCOMPARE(client.read(1) == "\x06", answered);
        // Checked without polling: the activation must already have been emitted when the answer
        // arrives.
        QCOMPARE(activations.count(), answered ? 1 : 0);
        if (answered)
            QCOMPARE(activations.at(0).at(0).toString(), token);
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
        // Drops messages left by earlier tests, which would otherwise spoil the count of
        // questions.
        Dialogs::takeMessages();
        const QString key = uniqueKey();
        RunningCopy running(key);
        QVERIFY(running.listening());
        const QString socket = socketPath(key);
        const ino_t before = inodeOf(socket);
        QVERIFY(before != 0);
        // Started without a wrapper, so this is the id of the copy itself, the one the question
        // must name.
        const qint64 pid = running.process.processId();
        QVERIFY(valtrove::test::signalProcess(running.process, SIGSTOP));

        SingleInstance starting(key, nullptr);
        // Queued beforehand because the question is asked inside handOverToRunningCopy(), which
        // does not return until it is answered.
        Dialogs::setNextAnswer(false);  // end this start
        // True means that this start should end. Here nothing was delivered; the user's No leads
        // to the same result as a successful hand-over.
        QVERIFY(starting.handOverToRunningCopy());
        QVERIFY(!starting.isListening());
        const auto asked = questions();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].text, QStringLiteral("Valtrove is already running (process %1), but it does not answer.\n"
                                               "Do you want to wait for it? No ends this start.")
                                    .arg(pid));
        // The same inode shows that the stopped copy's socket was neither removed nor made anew.
        QCOMPARE(inodeOf(socket), before);
        QVERIFY(QFileInfo::exists(starting.lockFilePath()));

        QVERIFY(valtrove::test::signalProcess(running.process, SIGCONT));
        SingleInstance later(key, nullptr);
        QVERIFY(later.handOverToRunningCopy());
        QVERIFY(questions().isEmpty());
#endif
    }

    // A stopped copy that runs in a PID namespace of its own (a sandbox),
    // where it is process 1, is named by the process id it has here.
    void copyInAPidNamespaceIsNamedByItsIdHere()
    {
#ifndef Q_OS_UNIX
        QSKIP("PID namespaces are Linux's");
#else
        const QStringList sandbox{QStringLiteral("unshare"),      QStringLiteral("--pid"),
                                  QStringLiteral("--fork"),       QStringLiteral("--mount-proc"),
                                  QStringLiteral("--kill-child"), QStringLiteral("--")};
        // A trial run of the command true in the sandbox tells whether namespaces are available; a
        // missing unshare also gives a result other than 0 and skips the test.
        if (::geteuid() != 0 || QProcess::execute(sandbox.first(), sandbox.mid(1) + QStringList{"true"}) != 0)
            QSKIP("Needs a PID namespace, which takes root");
        Dialogs::takeMessages();
        const QString key = uniqueKey();
        RunningCopy running(key, sandbox);
        QVERIFY(running.listening());
        const qint64 wrapper = running.process.processId();
        // unshare forks, so the copy is the wrapper's child, and the kernel lists children by
        // their ids in this namespace. An empty list converts to 0.
        const qint64 copy =
            valtrove::test::readAll(QStringLiteral("/proc/%1/task/%1/children").arg(wrapper)).trimmed().toLongLong();
        // Must come before the signals: kill with 0 would stop the test's own process group, and 1
        // is the init process.
        QVERIFY(copy > 1);
        QCOMPARE(::kill(pid_t(copy), SIGSTOP), 0);

        SingleInstance starting(key, nullptr);
        Dialogs::setNextAnswer(false);  // end this start
        QVERIFY(starting.handOverToRunningCopy());
        // The answers are collected here but checked only after the copy is resumed, so a failed
        // check does not leave it stopped.
        const auto asked = questions();
        ::kill(pid_t(copy), SIGCONT);
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked[0].text.startsWith(QStringLiteral("Valtrove is already running (process %1),").arg(copy)),
                 qPrintable(asked[0].text));
#endif
    }

    // Waiting for a stopped copy that is killed meanwhile: its lock goes with
    // it, so the waiting start becomes the running copy.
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
        // Serves a second question, should one come. No would end the start, so the check for
        // false below would then fail.
        Dialogs::setNextAnswer(false);
        // Killed and reaped at once, so its QProcess forgets it.
        QTimer::singleShot(2500, [&running] {
            // The timer fires while handOverToRunningCopy() is still waiting, so that wait has to
            // keep processing events. Capturing by reference works because the copy outlives the
            // call.
            valtrove::test::signalProcess(running.process, SIGKILL);
            running.process.waitForFinished(5000);
        });
        SingleInstance starting(key, nullptr);
        // False after a wait means that nobody was left to hand over to and this start took the
        // channel.
        QVERIFY(!starting.handOverToRunningCopy());
        QVERIFY(starting.isListening());
        // The copy may die before the question is due, so none is as good as one.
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
        // Adds the minimised flag to the present state, so other flags such as maximised are kept.
        window.setWindowState(window.windowState() | Qt::WindowMinimized);
        valtrove::BringToFront(&window);
        QVERIFY(!(window.windowState() & Qt::WindowMinimized));
        // Polled because the window system activates a window some time after it is asked to.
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

        // Only the main window is passed in; the function has to find the modal dialog by itself,
        // restore both windows and activate the dialog, since the main window takes no input while
        // the dialog is open.
        valtrove::BringToFront(&window);
        QVERIFY(!(window.windowState() & Qt::WindowMinimized));
        QVERIFY(!(modal.windowState() & Qt::WindowMinimized));
        QTRY_COMPARE(QApplication::activeWindow(), &modal);
    }
};

// The usual test main, under another name, so that main can start the
// running copy instead.
#define main runTests
// The macro defines a function called main, which the define above turns into runTests.
VALTROVE_TEST_MAIN(TestSingleInstance)
#undef main

int main(int argc, char** argv)
{
    // Read before any application object exists, because the running copy creates its own and a
    // process can have only one. An unset or empty variable means an ordinary test run.
    const QByteArray key = qgetenv("VALTROVE_TEST_RUNNING_COPY");
    if (!key.isEmpty())
        return runRunningCopy(key);
    return runTests(argc, argv);
}
#include "test_single_instance.moc"
