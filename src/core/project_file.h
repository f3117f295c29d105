#pragma once
// Menu project files (.vtm): a header line, five field lines, one line per
// entry and a final empty line, all ending in CR LF.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/menu_definition.h"

namespace valtrove::core {

struct ProjectData {
    std::string Color, Background, Width, FontWeight, MenuName;
    std::vector<std::string> EntryLines;  // "Item=URL", in file order
};

// Raised with "Cannot open file <path>" or "Cannot create file <path>".
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes to a new file beside the target and renames it over the target, so
// a failed save leaves the previous file as it was.
void SaveProject(const MenuDefinition& menu, const std::filesystem::path& path);
ProjectData LoadProject(const std::filesystem::path& path);

// The project file's text, and its parsing, without touching the disk.
std::string ProjectText(const MenuDefinition& menu);
ProjectData ParseProject(const std::string& text);

// The definition a loaded project stands for: its five fields as read, its
// entry lines split at the first "=", and each colour ticked exactly when
// its text is not blank (blanks are space, tab, LF, VT, FF and CR), as the
// builder ticks them when the texts arrive in its fields.
MenuDefinition DefinitionFromProject(const ProjectData& data);
// The same, taking the texts over instead of copying them.
MenuDefinition DefinitionFromProject(ProjectData&& data);

}  // namespace valtrove::core
