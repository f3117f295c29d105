#pragma once
// Text handed to other programs through the clipboard.
#include <QString>

namespace valtrove::ui {

// Puts `text` on the clipboard with the platform's line breaks (CR LF on
// Windows, LF elsewhere), whatever breaks it has; returns the number of
// bytes copied, as UTF-8.
qsizetype CopyText(const QString& text);

// "12 bytes", "3.4 KB": a copied size as the status bar says it.
QString CopiedSize(qsizetype bytes);

}  // namespace valtrove::ui
