#include "ui/shell/session_bus.h"

#include <QByteArray>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace valtrove {

void KeepSessionBusFromLaunching()
{
#ifdef Q_OS_UNIX
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return;
    // The libraries find the user's bus there themselves.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat info;
    if (runtime.startsWith('/') && ::lstat((runtime + "/bus").constData(), &info) == 0 && S_ISSOCK(info.st_mode)
        && info.st_uid == ::geteuid())
        return;
    // Not an address any transport takes: a connection fails at once,
    // without the "autolaunch:" an unset address stands for.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
#endif
}

}  // namespace valtrove
