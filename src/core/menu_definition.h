#pragma once
// The data of one drop-down menu: its name, its entries and its style.
// Texts are the bytes the user typed, never validated or converted.

#include <string>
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

struct MenuDefinition {
    std::string MenuName = "DropMenu1";
    std::vector<MenuEntry> Entries{MenuEntry{"[Select Item]", ""}};
    MenuStyle Style;
    friend bool operator==(const MenuDefinition&, const MenuDefinition&) = default;
};

// "#RRGGBB" in upper-case hexadecimal; components are clamped to 0..255.
std::string ToHtmlColor(int red, int green, int blue);

// Splits "Item=URL" at the first "="; a line without one is all URL.
MenuEntry EntryFromLine(const std::string& line);
std::string EntryToLine(const MenuEntry& entry);

// The suggestions offered for the font weight, in display order.
const std::vector<std::string>& FontWeightSuggestions();

}  // namespace valtrove::core
