#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;
class QWidget;

namespace valtrove {

// Keeps one running copy of the program per executable file name and user.
//
// The running copy holds a lock file beside its channel (QLockFile, whose
// owner is recognised by its process id; a lock whose process is gone is
// taken over) and listens on a local socket. A starting copy that gets the
// lock becomes the running copy: only then is a channel left by a copy that
// died removed. One that does not get it offers itself to the running copy
// over the socket and ends once that copy answers. When the running copy
// does not answer (it is stopped or hangs), the user is told so, with its
// process id, and chooses to wait for it or to end this start; the question
// goes away by itself when the running copy answers or ends meanwhile.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject* parent = nullptr);
    SingleInstance(const QString& key, QObject* parent);
    ~SingleInstance() override;

    // The channel name of this executable for the current user.
    static QString defaultKey();

    QString key() const { return m_key; }
    // The lock file that marks the running copy.
    QString lockFilePath() const;

    // true: a running copy took over (or the user ended this start) and this
    // copy must end. false: this copy is the running copy and listens (when
    // it can), or no lock could be had at all and it runs on its own.
    // `files` (absolute paths) go to the running copy to be opened there.
    bool handOverToRunningCopy(const QStringList& files = {});
    bool isListening() const;

signals:
    // A later start handed over to this copy.
    void activationRequested();
    // ... with these files to open (absolute paths), after activation.
    void filesHandedOver(const QStringList& files);

private:
    enum class Waited { Answered, LockFree, WaitMore, EndThisStart };

    bool takeLock();
    // True when the running copy answers `message` within waitMs.
    bool askRunningCopy(const QByteArray& message, int waitMs);
    Waited askUser(qint64 pid, const QByteArray& message);
    void listen();
    void takeConnections();
    void readHandOver(QLocalSocket* socket);
    // True while the socket file is still the one this copy made.
    bool ownsSocketFile() const;

    QString m_key;
    QLocalServer* m_server = nullptr;
    std::unique_ptr<QLockFile> m_lock;
    quint64 m_socketDevice = 0;
    quint64 m_socketInode = 0;
};

// Restores `window` when minimised and brings the window in front (a modal
// window if one is open, else `window`) to the top with the focus.
void BringToFront(QWidget* window);

}  // namespace valtrove
