#pragma once
// The data of one drop-down menu: its name, its entries and its style.
// Texts are the bytes the user typed, never validated or converted.

#include <string>
#include <string_view>
#include <vector>

namespace valtrove::core {

struct MenuEntry {
    std::string Item;  // caption shown in the list; a project file cannot keep "=" in it
    std::string URL;   // where the option leads; empty makes it inert
    friend bool operator==(const MenuEntry&, const MenuEntry&) = default;
};

struct MenuStyle {
    bool ColorEnabled = false;
    std::string Color;
    bool BackgroundEnabled = false;
    std::string Background;
    std::string Width = "0";  // "0" means no width
    std::string FontWeight;
    friend bool operator==(const MenuStyle&, const MenuStyle&) = default;
};

// Where a chosen entry opens.
enum class OpenIn { Parent, Top, Self, NewWindow };

// Where the menu's script lives: inline in the page (a head script and
// handler attributes), or in the shared script file beside the page, which
// a Content-Security-Policy without 'unsafe-inline' still lets run.
enum class ScriptStyle { InPage, SeparateFile };

// How the menu behaves and is announced. All off by default; a menu
// without options is written exactly as before they existed.
struct MenuOptions {
    std::string Label;         // written as aria-label on the select; empty: none
    std::string GoButtonText;  // caption of a Go button after the select; empty: no button (select navigates on change)
    OpenIn Target = OpenIn::Parent;
    bool ShowPromptAgain = false;  // after a choice the menu shows its first entry again
    ScriptStyle Script = ScriptStyle::InPage;
    bool NoScriptLinks = false;  // a noscript list of links after the menu
    // In each page, the entry that leads to the page itself is the one shown
    // as chosen (and the one the prompt returns to), its link marked as the
    // current page.
    bool MarkCurrent = false;
    friend bool operator==(const MenuOptions&, const MenuOptions&) = default;
};

struct MenuDefinition {
    std::string MenuName = "DropMenu1";
    std::vector<MenuEntry> Entries{MenuEntry{"[Select Item]", ""}};
    MenuStyle Style;
    MenuOptions Options;
    friend bool operator==(const MenuDefinition&, const MenuDefinition&) = default;
};

// The fields of a menu an author fills in: where a check points, and what
// tells steps of typing into different fields apart.
enum class MenuField { None, Item, URL, MenuName, Color, Background, Width, FontWeight, Label, GoButtonText };

// The field's name as messages print it: "Item", "URL", "MenuName", ...;
// empty for None.
std::string_view FieldName(MenuField field);

// "#RRGGBB" in upper-case hexadecimal; components are clamped to 0..255.
std::string ToHtmlColor(int red, int green, int blue);

// Splits "Item=URL" at the first "="; a line without one is all URL.
MenuEntry EntryFromLine(const std::string& line);
std::string EntryToLine(const MenuEntry& entry);

// The suggestions offered for the font weight, in display order.
const std::vector<std::string>& FontWeightSuggestions();

}  // namespace valtrove::core
