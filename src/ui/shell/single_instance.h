#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;
class QWidget;

namespace valtrove {

// Keeps one running copy of the program per executable file name and user.
// A starting copy first offers itself to a running copy over a local socket;
// if none answers in time it becomes the running copy and listens for later
// starts.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject* parent = nullptr);
    SingleInstance(const QString& key, QObject* parent);

    // The channel name of this executable for the current user.
    static QString defaultKey();

    QString key() const { return m_key; }

    // true: a running copy took over and this copy must end. false: nobody
    // answered within the wait; this copy now listens (when it can) and runs.
    // `files` (absolute paths) go to the running copy to be opened there.
    bool handOverToRunningCopy(const QStringList& files = {});
    bool isListening() const;

signals:
    // A later start handed over to this copy.
    void activationRequested();
    // ... with these files to open (absolute paths), after activation.
    void filesHandedOver(const QStringList& files);

private:
    bool askRunningCopy(const QStringList& files);
    void listen();
    void takeConnections();
    void readHandOver(QLocalSocket* socket);

    QString m_key;
    QLocalServer* m_server = nullptr;
};

// Restores `window` when minimised and brings the window in front (a modal
// window if one is open, else `window`) to the top with the focus.
void BringToFront(QWidget* window);

}  // namespace valtrove
