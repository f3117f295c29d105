/*
 * Carries a signal from its handler into the Qt event loop through a pipe. The constructor opens
 * the pipe, installs the handler and then creates the notifier, which calls readPipe() when a byte
 * arrives. The pipe's ends are global because a signal handler is given no object to work on. On
 * systems other than Unix the class does nothing and stays inactive.
 */
#include "ui/shell/end_on_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include "ui/shell/preview_files.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace valtrove {

#ifdef Q_OS_UNIX

namespace {

int pipeEnds[2] = {-1, -1};
constexpr int Handled[] = {SIGTERM, SIGINT, SIGHUP};

// Only async-signal-safe calls here.
extern "C" void writeSignalNumber(int signalNumber)
{
    // The handler can interrupt code that is about to read errno, so write() must not leave its
    // own value there.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t n = ::write(pipeEnds[1], &byte, 1);
    errno = savedErrno;
}

}  // namespace

EndOnSignals::EndOnSignals(QObject* parent) : QObject(parent)
{
    // A pipe already open belongs to another object, and this one stays inactive. Non-blocking
    // ends keep the handler from hanging on a full pipe and let readPipe() stop at an empty one.
    if (pipeEnds[0] >= 0 || ::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = writeSignalNumber;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : Handled)
        ::sigaction(signalNumber, &action, nullptr);
    m_notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &EndOnSignals::readPipe);
}

EndOnSignals::~EndOnSignals()
{
    if (!m_notifier)
        return;
    // The default handling returns before the pipe closes, or a late signal would write to a
    // closed descriptor.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : Handled)
        ::sigaction(signalNumber, &action, nullptr);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void EndOnSignals::readPipe()
{
    unsigned char byte = 0;
    int last = 0;
    // Several waiting signals are handled as one: after 15 and then 2, received() reports 2.
    while (::read(pipeEnds[0], &byte, 1) == 1)
        last = byte;
    if (last == 0)
        return;
    RemoveAllPreviewFiles();
    // Every event loop ends, a modal window's too, so nothing is asked.
    QCoreApplication::exit(0);
    emit received(last);
}

#else

EndOnSignals::EndOnSignals(QObject* parent) : QObject(parent) { }
EndOnSignals::~EndOnSignals() = default;
void EndOnSignals::readPipe() { }

#endif

}  // namespace valtrove
