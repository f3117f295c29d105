#pragma once
// Menu project files (.vtm): a header line, five field lines, one line per
// entry and a final empty line, all ending in CR LF.
//
// The header line is the fixed text "Valtrove Project File. Do Not Edit!",
// followed, for a menu with options, by one space and the options as
// key=value pairs joined by "&": label=TEXT, go-button=TEXT,
// open-in=top|self|new, prompt-again=1, script=file, noscript-links=1,
// mark-current=1. Only options that differ from the default are written, so a menu without options gives the fixed text
// alone. Values are percent-encoded: every byte outside "!" to "~", and
// "%", "&", "=", as %XX with upper-case digits. Readers ignore keys they do
// not know; a reader that does not know options at all never looks at the
// header line.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/files.h"
#include "core/menu_check.h"
#include "core/menu_definition.h"

namespace valtrove::core {

struct ProjectData {
    std::string Color, Background, Width, FontWeight, MenuName;
    std::vector<std::string> EntryLines;  // "Item=URL", in file order
    MenuOptions Options;                  // from the header line
    // The file's last line where it holds more than blanks and comes after
    // the fields: the last line is never read as an entry (a saved file
    // ends with an empty line), so an entry written there by hand, with no
    // empty line after it, is not read. Empty otherwise.
    std::string UnreadLastLine;
};

// The longest line a project file may hold, in bytes without its break.
inline constexpr std::size_t kMaxProjectLine = 64 * 1024;

// Raised by SaveProject for a definition whose file would not load back as
// the same definition; the text names the field, as in "Menu name holds a
// line break" or "Entry 3 holds a line break in its URL".
class ProjectFieldError : public FileError {
public:
    using FileError::FileError;
};

// Refuses (ProjectFieldError) a field or entry with a line break, a NUL byte
// or more than kMaxProjectLine bytes, and a caption holding "=", before
// anything is written; then saves by the rules of SaveFile, so a failed save
// leaves the previous file as it was.
void SaveProject(const MenuDefinition& menu, const std::filesystem::path& path);

// Refuses with FileError "Not a menu project file: <path>" a file holding a
// NUL byte or a line longer than kMaxProjectLine; any other text loads.
ProjectData LoadProject(const std::filesystem::path& path);
// The same for the text already read from the file at `path`.
ProjectData ProjectFromFileText(const std::string& text, const std::filesystem::path& path);

// The menu a loaded project describes, the mirror of SaveProject: fields and
// entries as read, and each colour's tick set exactly when its text is not
// blank (a file keeps the texts only, so the same file always loads to the
// same menu). Blanks are space, tab, LF, VT, FF and CR; entry lines split at
// their first "=".
MenuDefinition DefinitionFromProject(const ProjectData& data);
// The same, taking the texts over instead of copying them.
MenuDefinition DefinitionFromProject(ProjectData&& data);

// What the loader has to say of a file beside the menu's own problems
// (CheckMenu), for the same lists: a note naming an UnreadLastLine and how
// to keep it. Empty for a file read whole.
std::vector<MenuProblem> LoadNotes(const ProjectData& data);

// The project file's text, its parsing and its checks, without the disk.
std::string ProjectText(const MenuDefinition& menu);
ProjectData ParseProject(const std::string& text);
// True unless the text holds a NUL byte or a line longer than kMaxProjectLine.
bool CanBeProjectText(std::string_view text);
// The header line for these options, without its break.
std::string ProjectHeader(const MenuOptions& options);
// The options a header line holds; defaults for what it does not hold.
MenuOptions OptionsFromHeader(std::string_view line);
// Why SaveProject would refuse the definition; empty when it would not.
std::string ProjectFieldProblem(const MenuDefinition& menu);

}  // namespace valtrove::core
