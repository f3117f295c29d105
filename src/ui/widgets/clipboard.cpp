/*
 * Puts text on the clipboard and words its size.
 */
#include "ui/widgets/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>

namespace valtrove::ui {

qsizetype CopyText(const QString& text)
{
    QString copied = text;
    // Breaks become LF first, or the Windows step would turn CR LF into CR CR LF.
    copied.replace(QLatin1String("\r\n"), QLatin1String("\n"));
#ifdef Q_OS_WIN
    copied.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
#endif
    QGuiApplication::clipboard()->setText(copied);
    return copied.toUtf8().size();
}

QString CopiedSize(qsizetype bytes)
{
    // Qt says "1 bytes".
    if (bytes == 1)
        return QStringLiteral("1 byte");
    // Units of 1024: 1536 gives "1.5 KB".
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

}  // namespace valtrove::ui
