#pragma once
#include <QObject>

class QSocketNotifier;

namespace valtrove {

// Ends the program on SIGTERM, SIGINT and SIGHUP as Exit does, without a
// question: every preview file goes and the event loops end with code 0.
// The handler only writes the signal's number into a pipe; a notifier on the
// pipe does the rest in the event loop and emits received(). One object at a
// time; it puts the default handling back when destroyed.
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
