#include "ui/shell/web_engine_setup.h"

#include <QCoreApplication>
#include <QtGlobal>

#include "ui/html_view.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace valtrove {

void PrepareWebEngine()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    ui::HtmlView::registerSchemes();
#ifdef Q_OS_UNIX
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
}

}  // namespace valtrove
