#pragma once
// The script file of menus that keep their script out of the page: its name,
// its fixed bytes (the same for every menu and page), the address a page
// names it by, and writing it beside pages.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/menu_definition.h"

namespace valtrove::core {

inline constexpr std::string_view kMenuScriptFileName = "valtrove-menu.js";

// The file's text, lines ending in CR LF. It binds change (or, with a Go
// button, click) with addEventListener, applies the style settings through
// the CSSOM, and navigates with location.assign on parent, top or self, or
// with window.open(url, "_blank", "noopener"). It uses no eval, no Function
// and no script address, and never goes to a javascript:, vbscript: or data:
// address.
std::string_view MenuScriptText();

// Whether the menu's code names the script file.
bool NeedsScriptFile(const MenuDefinition& menu);

// The address a page in `pageFolder` names the script file in
// `scriptFolder` by: relative, "/" between folders, each byte outside
// letters, digits and "-._~!$'()*+,;=@" percent-encoded. Both folders are
// taken as written, made absolute against the current folder.
std::string ScriptSrc(const std::filesystem::path& pageFolder, const std::filesystem::path& scriptFolder);

// Makes sure `folder` holds the script file with its fixed bytes and returns
// its path. The folder is made when missing. A file that already holds the
// bytes is left as it is; otherwise a new file is written beside it and
// renamed over it, so a reader never sees half a file and a symbolic link of
// that name is replaced, never written through. Raises FileError "Cannot
// create file <path>" (with the system's error number) when it cannot.
std::filesystem::path WriteMenuScript(const std::filesystem::path& folder);

}  // namespace valtrove::core
