/*
 * Asks Qt for the folder, so the application object must exist first.
 */
#include "ui/shell/program_directory.h"

#include <QCoreApplication>
#include <QDir>

namespace valtrove {

QString ProgramDirectory()
{
    // Added before the conversion, so this slash turns native too.
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QLatin1Char('/'));
}

}  // namespace valtrove
