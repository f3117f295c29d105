#pragma once
// Looks over a menu for texts that will not work as the author expects in a
// page: script addresses, spaces, missing captions, repeated entries, colours
// and font weights a browser ignores, character references in URLs,
// characters the generated code rewrites, captions a project file cannot
// keep, and a menu without a label or a Go button (a warning when the menu
// opens new windows, a note otherwise). Each problem names its
// place, says how to fix it, and has a level.

#include <string>
#include <string_view>
#include <vector>

#include "core/menu_definition.h"

namespace valtrove::core {

// Error: the entry will not work or runs script. Warning: a browser will
// ignore or misread it. Note: it works, but the author should know (a
// character the code rewrites, a missing label).
enum class ProblemLevel { Error, Warning, Note };

struct MenuProblem {
    int Entry = -1;                     // index into MenuDefinition::Entries, or -1 for a field of the menu
    MenuField Field = MenuField::None;  // Item or URL for an entry
    std::string Message;
    ProblemLevel Level = ProblemLevel::Warning;
};

// Fields of the menu first (in the order above), then entries in list order,
// caption before URL within one entry.
std::vector<MenuProblem> CheckMenu(const MenuDefinition& menu);

// True for the colour texts a browser accepts: CSS named colours,
// #rgb/#rgba/#rrggbb/#rrggbbaa and rgb(), rgba(), hsl(), hsla().
bool IsCssColor(std::string_view text);

}  // namespace valtrove::core
