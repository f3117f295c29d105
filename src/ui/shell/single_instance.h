#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QWidget;

namespace valtrove {

class ChannelLock;

// Keeps one running copy of the program per executable file name, user and
// desktop session.
//
// The running copy holds a lock on a file beside its channel, a local
// socket, both in a folder only this user can reach: $XDG_RUNTIME_DIR when
// it is such a folder, else a folder of this user's own in the temporary
// folder. The kernel lets go of the lock when its holder ends, however it
// ends, so no process id has to be trusted. A file there that is not this
// user's own is never used: the channel takes a fresh name beside it.
//
// A starting copy that gets the lock becomes the running copy: only then is
// a channel left by a copy that died removed. One that does not get it
// offers itself to the running copy over the socket, passing on its window
// activation token, and ends once that copy answers. When the running copy
// does not answer (it is stopped or hangs), the user is told so, with its
// process id, and chooses to wait for it or to end this start; the question
// goes away by itself when the running copy answers or ends meanwhile.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject* parent = nullptr);
    SingleInstance(const QString& key, QObject* parent);
    ~SingleInstance() override;

    // The channel name of this executable for the current user and desktop
    // session: "valtrove-<exe>-<session>-<uid>", or "valtrove-<exe>-<uid>"
    // outside any session.
    static QString defaultKey();
    // The desktop session a start shows its windows in, as a name that is
    // safe in a file name: the Wayland display, else the X display (without
    // its screen), else the login session; empty when none is known.
    static QString sessionName();

    QString key() const { return m_key; }
    // The lock file that marks the running copy, and the socket it listens
    // on; empty when no private folder could be had.
    QString lockFilePath() const;
    QString serverPath() const;

    // true: a running copy took over (or the user ended this start) and this
    // copy must end. false: this copy is the running copy and listens (when
    // it can), or no lock could be had at all and it runs on its own.
    // `files` (absolute paths) go to the running copy to be opened there.
    bool handOverToRunningCopy(const QStringList& files = {});
    bool isListening() const;

signals:
    // A later start handed over to this copy, with the token (empty when it
    // had none) that lets the running copy's window be activated.
    void activationRequested(const QString& activationToken);
    // ... with these files to open (absolute paths), after activation.
    void filesHandedOver(const QStringList& files);

private:
    enum class Waited { Answered, LockFree, WaitMore, EndThisStart };

    bool takeLock();
    // True when the running copy answers `message` within waitMs.
    bool askRunningCopy(const QByteArray& message, int waitMs);
    Waited askUser(const QString& runningProcess, const QByteArray& message);
    void listen();
    void takeConnections();
    void readHandOver(QLocalSocket* socket);
    // True while the socket file is still the one this copy made.
    bool ownsSocketFile() const;

    QString m_key;
    QString m_folder;  // empty: no private folder
    QString m_name;    // of the socket; the lock adds ".lock"
    QLocalServer* m_server = nullptr;
    std::unique_ptr<ChannelLock> m_lock;
    quint64 m_socketDevice = 0;
    quint64 m_socketInode = 0;
};

// Restores `window` when minimised and brings the window in front (a modal
// window if one is open, else `window`) to the top with the focus. A
// non-empty activation token (from a hand-over) is what lets a Wayland
// compositor activate it.
void BringToFront(QWidget* window, const QString& activationToken = QString());

}  // namespace valtrove
