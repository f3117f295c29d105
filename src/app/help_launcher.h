#pragma once
#include <QString>

namespace valtrove {

// Asks the desktop to open the help file in the program folder, and reports
// a missing file in an error box.
void ShowHelp();

// The four-line text shown when the help file is missing.
QString MissingHelpText(const QString& helpPath);

inline constexpr char SupportAddress[] = "support@valtrove.example";

}  // namespace valtrove
