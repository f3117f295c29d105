#pragma once
#include <QString>
#include <QUrl>
#include <functional>

namespace valtrove {

// Asks the desktop to open the help file in the program folder, and reports
// a missing file in an error box.
void ShowHelp();
// The same for the help file at `helpPath`.
void ShowHelpFile(const QString& helpPath);

// The help file: "dropdownhelp.chm" in the program folder.
QString HelpFilePath();

// The four-line text shown when the help file is missing.
QString MissingHelpText(const QString& helpPath);

// How a file is handed to the desktop to open. The program uses the desktop
// services; a test sets its own opener (so no viewer starts) and an empty
// function restores the desktop's.
using DesktopOpener = std::function<bool(const QUrl&)>;
void SetDesktopOpener(DesktopOpener opener);
bool OpenWithDesktop(const QUrl& url);

inline constexpr char SupportAddress[] = "support@valtrove.example";

}  // namespace valtrove
