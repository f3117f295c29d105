#pragma once
#include <QObject>

class QSocketNotifier;

namespace valtrove {

// Brings SIGTERM, SIGINT and SIGHUP into the event loop: the handler only
// writes the signal's number into a pipe, and a notifier on the pipe emits
// received() in the loop, where anything may be done. One object at a time;
// it puts the default handling back when destroyed.
//
// The browser engine sets these signals back to their defaults when it
// starts, so create this object after the first browser view.
class EndOnSignals : public QObject {
    Q_OBJECT
public:
    explicit EndOnSignals(QObject* parent = nullptr);
    ~EndOnSignals() override;

    // False when the pipe or the handlers could not be set up.
    bool isActive() const { return m_notifier != nullptr; }

signals:
    void received(int signalNumber);

private:
    void readPipe();

    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace valtrove
