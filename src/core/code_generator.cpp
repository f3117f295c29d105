#include "core/code_generator.h"

#include <array>
#include <string_view>

namespace valtrove::core {

namespace {

constexpr std::string_view kBreak = "\r\n";

constexpr std::string_view kScriptOpen =
    "<script language=\"JavaScript\" type=\"text/JavaScript\">";
constexpr std::string_view kCommentOpen = "<!--";
constexpr std::string_view kFunctionLine = "function QVL_Menu(targetpage,selected){";
constexpr std::string_view kNavigateLine =
    "if (selected.options[selected.selectedIndex].value!=\"\"){  "
    "eval(targetpage+\".location='\"+selected.options[selected.selectedIndex]"
    ".value+\"'\");";
constexpr std::string_view kClosingBraces = "}}";
constexpr std::string_view kCommentClose = "//-->";
constexpr std::string_view kScriptClose = "</script>";

constexpr std::string_view kSelectOpen = "<select name=\"";
constexpr std::string_view kSelectHandler = "\" onChange=\"QVL_Menu('parent',this)\"";
constexpr std::string_view kSelectOpenEnd = " >";
constexpr std::string_view kSelectClose = "  </select>";
constexpr std::string_view kOptionOpen = "<option value=\"";
constexpr std::string_view kOptionSelected = "\" selected>";
constexpr std::string_view kOptionPlain = "\">";
constexpr std::string_view kOptionClose = "</option>";

constexpr std::string_view kPageOpen = "<html><head>";
constexpr std::string_view kHeadClose = "</head><body>";
constexpr std::string_view kPageClose = "</body></html>";

std::string_view Trimmed(std::string_view text) {
    constexpr std::string_view kBlanks = " \t";
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

// The characters each place rewrites, and what each one becomes.
constexpr std::string_view SpecialCharacters(TextPlace place) {
    switch (place) {
    case TextPlace::OptionValue:
        return "'\"\\";
    case TextPlace::OptionText:
        return "<";
    case TextPlace::AttributeText:
        break;
    }
    return "\"<";
}

// Per byte, a bit for each place that rewrites it: the texts are scanned
// with one look-up per byte (find_first_of would search the set per byte).
constexpr unsigned char PlaceBit(TextPlace place) {
    return static_cast<unsigned char>(1u << static_cast<unsigned>(place));
}

constexpr std::array<unsigned char, 256> MakeSpecialBytes() {
    std::array<unsigned char, 256> bytes{};
    for (const TextPlace place : {TextPlace::OptionValue, TextPlace::OptionText, TextPlace::AttributeText}) {
        for (const char c : SpecialCharacters(place)) {
            bytes[static_cast<unsigned char>(c)] |= PlaceBit(place);
        }
    }
    return bytes;
}

constexpr std::array<unsigned char, 256> kSpecialBytes = MakeSpecialBytes();

// The first byte at or after `from` that `place` rewrites, or npos.
std::size_t FindSpecial(std::string_view text, std::size_t from, TextPlace place) {
    const unsigned char bit = PlaceBit(place);
    for (; from < text.size(); ++from) {
        if ((kSpecialBytes[static_cast<unsigned char>(text[from])] & bit) != 0) {
            return from;
        }
    }
    return std::string_view::npos;
}

std::string_view Replacement(char c, TextPlace place) {
    if (place == TextPlace::OptionValue) {
        switch (c) {
        case '\'':
            return "%27";
        case '"':
            return "%22";
        default:
            return "%5C";
        }
    }
    return c == '<' ? std::string_view("&lt;") : std::string_view("&quot;");
}

// Whole numbers other than zero get a unit; "0", "00" and anything else
// that is not plain digits are written as typed.
bool IsNonZeroWholeNumber(std::string_view text) {
    bool nonZero = false;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        nonZero = nonZero || c != '0';
    }
    return nonZero;
}

bool IsBlankFontWeight(std::string_view trimmed) {
    return trimmed.empty() || trimmed == kNoFontWeight;
}

// The select element is written the same way for the body code and the
// preview page; the entry list is walked twice (size, then bytes) so the
// output is allocated exactly once.
const MenuEntry kEmptyEntry{};

std::size_t SelectElementSize(const MenuDefinition& menu, const std::string& style) {
    std::size_t size = kSelectOpen.size() +
                       EncodedSize(menu.MenuName, TextPlace::AttributeText) +
                       kSelectHandler.size() +
                       style.size() + kSelectOpenEnd.size() + kBreak.size() +
                       kSelectClose.size();
    const std::size_t fixedPerOption =
        kOptionOpen.size() + kOptionPlain.size() + kOptionClose.size() + kBreak.size();
    if (menu.Entries.empty()) {
        return size + fixedPerOption + (kOptionSelected.size() - kOptionPlain.size());
    }
    size += menu.Entries.size() * fixedPerOption +
            (kOptionSelected.size() - kOptionPlain.size());
    for (const MenuEntry& entry : menu.Entries) {
        size += EncodedSize(entry.URL, TextPlace::OptionValue) +
                EncodedSize(entry.Item, TextPlace::OptionText);
    }
    return size;
}

void AppendOption(std::string& out, const MenuEntry& entry, bool selected) {
    out += kOptionOpen;
    AppendEncoded(out, entry.URL, TextPlace::OptionValue);
    out += selected ? kOptionSelected : kOptionPlain;
    AppendEncoded(out, entry.Item, TextPlace::OptionText);
    out += kOptionClose;
    out += kBreak;
}

void AppendSelectElement(std::string& out, const MenuDefinition& menu,
                         const std::string& style) {
    out += kSelectOpen;
    AppendEncoded(out, menu.MenuName, TextPlace::AttributeText);
    out += kSelectHandler;
    out += style;
    out += kSelectOpenEnd;
    out += kBreak;
    if (menu.Entries.empty()) {
        AppendOption(out, kEmptyEntry, true);
    } else {
        bool first = true;
        for (const MenuEntry& entry : menu.Entries) {
            AppendOption(out, entry, first);
            first = false;
        }
    }
    out += kSelectClose;
}

}  // namespace

std::string BuildHeadCode() {
    std::string out;
    for (std::string_view line : {kScriptOpen, kCommentOpen, kFunctionLine}) {
        out += line;
        out += kBreak;
    }
    out += kNavigateLine;
    out += kClosingBraces;
    out += kBreak;
    out += kCommentClose;
    out += kBreak;
    out += kScriptClose;
    return out;
}

std::string BuildHeadCode(const MenuDefinition& /*menu*/) {
    return BuildHeadCode();
}

std::size_t EncodedSize(std::string_view text, TextPlace place) {
    std::size_t size = text.size();
    for (std::size_t at = FindSpecial(text, 0, place); at != std::string_view::npos;
         at = FindSpecial(text, at + 1, place)) {
        size += Replacement(text[at], place).size() - 1;
    }
    return size;
}

void AppendEncoded(std::string& out, std::string_view text, TextPlace place) {
    std::size_t from = 0;
    for (std::size_t at = FindSpecial(text, 0, place); at != std::string_view::npos;
         at = FindSpecial(text, from, place)) {
        out.append(text, from, at - from);
        out += Replacement(text[at], place);
        from = at + 1;
    }
    out.append(text, from);
}

std::string Encoded(std::string_view text, TextPlace place) {
    std::string out;
    out.reserve(EncodedSize(text, place));
    AppendEncoded(out, text, place);
    return out;
}

std::string BuildStyleAttribute(const MenuStyle& style) {
    const std::string_view width = Trimmed(style.Width);
    const bool writeColor = style.ColorEnabled && !Trimmed(style.Color).empty();
    const bool writeBackground = style.BackgroundEnabled && !Trimmed(style.Background).empty();
    const bool writeFontWeight = !IsBlankFontWeight(Trimmed(style.FontWeight));
    if (!style.ColorEnabled && !style.BackgroundEnabled && width == "0" && !writeFontWeight) {
        return {};
    }
    std::string out = " style=\"";
    if (width != "0") {
        out += "width: ";
        if (IsNonZeroWholeNumber(width)) {
            out += width;
            out += "px";
        } else {
            AppendEncoded(out, style.Width, TextPlace::AttributeText);
        }
        out += "; ";
    }
    if (writeColor) {
        out += "color:";
        AppendEncoded(out, style.Color, TextPlace::AttributeText);
        out += "; ";
    }
    if (writeBackground) {
        out += "background:";
        AppendEncoded(out, style.Background, TextPlace::AttributeText);
        out += "; ";
    }
    if (writeFontWeight) {
        out += "font-weight:";
        AppendEncoded(out, style.FontWeight, TextPlace::AttributeText);
        out += ';';
    }
    out += '"';
    return out;
}

std::string BuildSelectElement(const MenuDefinition& menu) {
    const std::string style = BuildStyleAttribute(menu.Style);
    std::string out;
    out.reserve(SelectElementSize(menu, style));
    AppendSelectElement(out, menu, style);
    return out;
}

std::string BuildBodyCode(const MenuDefinition& menu) {
    return BuildSelectElement(menu);
}

std::string BuildPreviewPage(const MenuDefinition& menu) {
    static constexpr std::string_view kHeadLines[] = {
        kPageOpen,     kScriptOpen,   kCommentOpen, kFunctionLine, kNavigateLine,
        kClosingBraces, kCommentClose, kScriptClose, kHeadClose,
    };
    const std::string style = BuildStyleAttribute(menu.Style);

    std::size_t size = SelectElementSize(menu, style) + kBreak.size() + kPageClose.size();
    for (std::string_view line : kHeadLines) {
        size += line.size() + kBreak.size();
    }

    std::string out;
    out.reserve(size);
    for (std::string_view line : kHeadLines) {
        out += line;
        out += kBreak;
    }
    AppendSelectElement(out, menu, style);
    out += kBreak;
    out += kPageClose;
    return out;
}

}  // namespace valtrove::core
