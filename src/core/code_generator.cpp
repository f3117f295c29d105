#include "core/code_generator.h"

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

// The select element is written the same way for the body code and the
// preview page; the entry list is walked twice (size, then bytes) so the
// output is allocated exactly once.
const MenuEntry kEmptyEntry{};

std::size_t SelectElementSize(const MenuDefinition& menu, const std::string& style) {
    std::size_t size = kSelectOpen.size() + menu.MenuName.size() + kSelectHandler.size() +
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
        size += entry.URL.size() + entry.Item.size();
    }
    return size;
}

void AppendOption(std::string& out, const MenuEntry& entry, bool selected) {
    out += kOptionOpen;
    out += entry.URL;
    out += selected ? kOptionSelected : kOptionPlain;
    out += entry.Item;
    out += kOptionClose;
    out += kBreak;
}

void AppendSelectElement(std::string& out, const MenuDefinition& menu,
                         const std::string& style) {
    out += kSelectOpen;
    out += menu.MenuName;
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

std::string BuildStyleAttribute(const MenuStyle& style) {
    const std::string_view width = Trimmed(style.Width);
    const std::string_view fontWeight = Trimmed(style.FontWeight);
    if (!style.ColorEnabled && !style.BackgroundEnabled && width == "0" &&
        fontWeight.empty()) {
        return {};
    }
    std::string out = " style=\"";
    if (width != "0") {
        out += "width: ";
        out += style.Width;
        out += "; ";
    }
    if (!Trimmed(style.Color).empty()) {
        out += "color:";
        out += style.Color;
        out += "; ";
    }
    if (!Trimmed(style.Background).empty()) {
        out += "background:";
        out += style.Background;
        out += "; ";
    }
    if (!fontWeight.empty()) {
        out += "font-weight:";
        out += style.FontWeight;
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
