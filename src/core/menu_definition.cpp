/*
 * Converts menu data to and from text: colour components to #RRGGBB, entries to and from
 * "caption=URL" lines, and fields to their names. The functions share no state, and the two line
 * functions must agree on the separator.
 */
#include "core/menu_definition.h"

#include <algorithm>

namespace valtrove::core {

namespace {

// Clamping keeps both digit lookups in range: 300 becomes 255 and gives "FF", while 10 gives "0A".
void AppendHexByte(std::string& out, int value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const int clamped = std::clamp(value, 0, 255);
    out += kDigits[clamped >> 4];
    out += kDigits[clamped & 0x0F];
}

}  // namespace

std::string ToHtmlColor(int red, int green, int blue) {
    std::string out;
    out.reserve(7);
    out += '#';
    AppendHexByte(out, red);
    AppendHexByte(out, green);
    AppendHexByte(out, blue);
    return out;
}

MenuEntry EntryFromLine(const std::string& line) {
    // Splits at the first "=", so later ones, as in "Home=a.html?x=1", stay in the URL.
    const std::string::size_type equals = line.find('=');
    if (equals == std::string::npos) {
        return MenuEntry{std::string(), line};
    }
    return MenuEntry{line.substr(0, equals), line.substr(equals + 1)};
}

std::string_view FieldName(MenuField field) {
    switch (field) {
    case MenuField::None:
        break;
    case MenuField::Item:
        return "Item";
    case MenuField::URL:
        return "URL";
    case MenuField::MenuName:
        return "MenuName";
    case MenuField::Color:
        return "Color";
    case MenuField::Background:
        return "Background";
    case MenuField::Width:
        return "Width";
    case MenuField::FontWeight:
        return "FontWeight";
    case MenuField::Label:
        return "Label";
    case MenuField::GoButtonText:
        return "GoButtonText";
    }
    return {};
}

std::string EntryToLine(const MenuEntry& entry) {
    std::string line;
    line.reserve(entry.Item.size() + 1 + entry.URL.size());
    line += entry.Item;
    // Written even when the URL is empty; without it EntryFromLine would put the caption in the
    // second member.
    line += '=';
    line += entry.URL;
    return line;
}

const std::vector<std::string>& FontWeightSuggestions() {
    static const std::vector<std::string> suggestions{
        "[none]", "inherit", "normal", "bolder", "bold", "lighter", "100", "200",
        "300",    "400",     "500",    "600",    "700",  "800",     "900",
    };
    return suggestions;
}

}  // namespace valtrove::core
