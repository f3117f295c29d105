#pragma once
#include <QString>
#include <QUrl>
#include <functional>

namespace valtrove {

// The pages of the help file a window can open at.
enum class HelpTopic { Welcome, Settings, Code, Options, Editor };

// The number the help file maps to the topic's page (its [MAP] section),
// for the viewer's -c option; 0 for the welcome page, the file's own
// first page.
int HelpContextId(HelpTopic topic);

// Opens the help file in the program folder in the help viewer, at the
// topic's page, and reports a missing file in an error box. One viewer
// serves every call: while the viewer started here runs on the same page,
// it is brought forward instead; asked for another page, it is started
// again there (it cannot be told to turn the page).
void ShowHelp(HelpTopic topic = HelpTopic::Welcome);
// The same for the help file at `helpPath`.
void ShowHelpFile(const QString& helpPath, HelpTopic topic = HelpTopic::Welcome);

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

// The viewer program for the help file: "xchm" from the PATH unless set. An
// empty program hands the file to the desktop instead (OpenWithDesktop),
// which cannot tell whether its viewer still runs.
void SetHelpViewer(const QString& program);
QString HelpViewer();
// The viewer started by ShowHelp is still running.
bool HelpViewerRunning();

inline constexpr char SupportAddress[] = "support@valtrove.example";

}  // namespace valtrove
