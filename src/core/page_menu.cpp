#include "core/page_menu.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>

#include "core/code_generator.h"
#include "core/html_scan.h"
#include "core/page_import.h"
#include "core/page_insert.h"
#include "core/xml_check.h"

namespace valtrove::core {

namespace {

using html::kEnd;

constexpr std::string_view kLineBreaks[] = {"\r\n", "\n", "\r"};

// Calls `change` with every text of the menu.
template <typename Change>
void ForEachText(MenuDefinition& menu, Change change) {
    change(menu.MenuName);
    for (MenuEntry& entry : menu.Entries) {
        change(entry.Item);
        change(entry.URL);
    }
    for (std::string* text : {&menu.Style.Color, &menu.Style.Background, &menu.Style.Width, &menu.Style.FontWeight,
                              &menu.Options.Label, &menu.Options.GoButtonText}) {
        change(*text);
    }
}

// Generated code (lines ending in CR LF) with `lineBreak` in place of each
// CR LF.
std::string WithLineBreak(std::string_view code, std::string_view lineBreak) {
    if (lineBreak == "\r\n") {
        return std::string(code);
    }
    std::string out;
    out.reserve(code.size());
    for (std::size_t at = 0;;) {
        const std::size_t found = code.find("\r\n", at);
        out.append(code.substr(at, found - at));
        if (found == std::string_view::npos) {
            return out;
        }
        out.append(lineBreak);
        at = found + 2;
    }
}

// The line break of code that starts at `at`: its first one.
std::string_view LineBreakAt(std::string_view page, std::size_t at) {
    const std::size_t found = page.find_first_of("\r\n", at);
    if (found == std::string_view::npos || page[found] == '\n') {
        return found == std::string_view::npos ? kLineBreaks[0] : kLineBreaks[1];
    }
    return found + 1 < page.size() && page[found + 1] == '\n' ? kLineBreaks[0] : kLineBreaks[2];
}

// Every set of options that gives the generator's code another shape, as
// opposed to other texts. The head scripts the generator writes are the
// head codes of these.
std::vector<MenuOptions> OptionShapes() {
    std::vector<MenuOptions> shapes;
    for (const OpenIn target : {OpenIn::Parent, OpenIn::Top, OpenIn::Self, OpenIn::NewWindow}) {
        for (const bool again : {false, true}) {
            for (const char* goButton : {"", "Go"}) {
                for (const char* label : {"", "Menu"}) {
                    shapes.push_back(MenuOptions{label, goButton, target, again});
                }
            }
        }
    }
    return shapes;
}

// Every inline head script the generator writes, with each line break.
const std::vector<std::string>& HeadForms() {
    static const std::vector<std::string> forms = [] {
        std::vector<std::string> heads;
        for (const MenuOptions& options : OptionShapes()) {
            MenuDefinition menu;
            menu.Options = options;
            for (const bool xhtml : {false, true}) {
                std::string head = BuildHeadCode(menu, kMenuScriptFileName, xhtml);
                if (std::find(heads.begin(), heads.end(), head) == heads.end()) {
                    heads.push_back(std::move(head));
                }
            }
        }
        std::vector<std::string> all;
        for (const std::string_view lineBreak : kLineBreaks) {
            for (const std::string& head : heads) {
                all.push_back(WithLineBreak(head, lineBreak));
            }
        }
        return all;
    }();
    return forms;
}

bool IsHexDigitUpper(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// Whether `src` is an address ScriptSrc writes: folders made of the bytes it
// keeps and percent codes, each followed by "/", then the file's name.
bool IsScriptSrcForm(std::string_view src) {
    if (!src.ends_with(kMenuScriptFileName)) {
        return false;
    }
    src.remove_suffix(kMenuScriptFileName.size());
    std::size_t segment = 0;  // bytes of the folder's name so far
    for (std::size_t at = 0; at < src.size(); ++at) {
        const char c = src[at];
        if (c == '/') {
            if (segment == 0) {
                return false;
            }
            segment = 0;
            continue;
        }
        if (c == '%') {
            if (at + 2 >= src.size() || !IsHexDigitUpper(src[at + 1]) || !IsHexDigitUpper(src[at + 2])) {
                return false;
            }
            at += 2;
        } else if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     std::string_view("-._~!$'()*+,;=@").find(c) != std::string_view::npos)) {
            return false;
        }
        ++segment;
    }
    return segment == 0;
}

// The address of a script file tag as the generator writes it (HTML's or
// XHTML's spelling), or nothing when `source` is not one.
std::optional<std::string_view> ScriptTagSrc(std::string_view source) {
    for (const bool xhtml : {false, true}) {
        const std::string empty = BuildScriptTag("", xhtml);
        const std::size_t open = empty.find('"') + 1;
        const std::string_view before = std::string_view(empty).substr(0, open);
        const std::string_view after = std::string_view(empty).substr(open);
        if (source.size() <= empty.size() || !source.starts_with(before) || !source.ends_with(after)) {
            continue;
        }
        const std::string_view src = source.substr(open, source.size() - empty.size());
        return IsScriptSrcForm(src) ? std::optional(src) : std::nullopt;
    }
    return std::nullopt;
}

bool IsHeadForm(std::string_view source) {
    const std::vector<std::string>& forms = HeadForms();
    return std::find(forms.begin(), forms.end(), source) != forms.end() || ScriptTagSrc(source).has_value();
}

constexpr CodeForm kForms[] = {CodeForm::Utf8, CodeForm::Windows1252, CodeForm::OtherAscii, CodeForm::NoCharset};

// The bytes of `name` in a select's name attribute, in each code form: a
// page without any of them holds no menu of that name.
std::vector<std::string> NameNeedles(const std::vector<std::string>& names) {
    std::vector<std::string> needles;
    for (const std::string& name : names) {
        const std::string encoded = Encoded(name, TextPlace::AttributeText);
        for (const CodeForm form : kForms) {
            std::string needle = CodeInForm(encoded, form);
            if (std::find(needles.begin(), needles.end(), needle) == needles.end()) {
                needles.push_back(std::move(needle));
            }
        }
    }
    return needles;
}

bool HoldsAny(std::string_view page, const std::vector<std::string>& needles) {
    return std::any_of(needles.begin(), needles.end(),
                       [page](const std::string& needle) { return page.find(needle) != std::string_view::npos; });
}

// Where the source read back with a select that starts with `select` ends:
// after its end tag and the elements the generator writes right after it
// (blanks between).
std::size_t SelectSourceEnd(std::string_view page, const html::Tag& select) {
    std::size_t at = kEnd;
    for (std::optional<html::Tag> tag = html::NextTag(page, select.Next); tag; tag = html::NextTag(page, tag->Next)) {
        if (html::SameName(tag->Name, "select")) {
            // A select start tag inside a select ends it.
            at = tag->IsEnd ? tag->End : tag->Start;
            break;
        }
    }
    if (at == kEnd) {
        return page.size();
    }
    for (;;) {
        std::size_t next = at;
        while (next < page.size() && html::IsHtmlBlank(page[next])) {
            ++next;
        }
        const std::optional<html::Tag> element = html::NextTag(page, next);
        if (!element || element->Start != next || element->IsEnd ||
            !html::NameIn(element->Name, {"button", "noscript"})) {
            return at;
        }
        std::optional<html::Tag> close = html::NextTag(page, element->Next);
        while (close && !(close->IsEnd && html::SameName(close->Name, element->Name))) {
            close = html::NextTag(page, close->Next);
        }
        if (!close) {
            return at;
        }
        at = close->End;
    }
}

// A menu read back from a page of code `form`, texts in UTF-8.
MenuDefinition ReadInUtf8(MenuDefinition menu, CodeForm form) {
    if (form == CodeForm::Windows1252) {
        ForEachText(menu, [](std::string& text) { text = Utf8FromWindows1252(text); });
    }
    return menu;
}

void AppendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The text with each numeric character reference that CodeInForm writes for
// a character the form cannot hold ("&#937;") turned back into the
// character.
std::string WithoutEncodingReferences(std::string_view text, CodeForm form) {
    std::string out;
    std::size_t at = 0;
    for (std::size_t amp = text.find("&#"); amp != std::string_view::npos; amp = text.find("&#", amp + 1)) {
        std::size_t end = amp + 2;
        std::uint32_t c = 0;
        while (end < text.size() && end - amp < 10 && text[end] >= '0' && text[end] <= '9') {
            c = c * 10 + static_cast<std::uint32_t>(text[end] - '0');
            ++end;
        }
        if (end == amp + 2 || end >= text.size() || text[end] != ';' || c < 0x80 || c > 0x10FFFF ||
            (c >= 0xD800 && c <= 0xDFFF)) {
            continue;
        }
        std::string character;
        AppendUtf8(character, c);
        if (CodeInForm(character, form) == character) {
            continue;  // the page holds the character itself: a reference typed as such
        }
        out.append(text.substr(at, amp - at));
        out += character;
        at = end + 1;
        amp = end;
    }
    if (at == 0) {
        return std::string(text);
    }
    out.append(text.substr(at));
    return out;
}

// The URL with each run of percent codes that CodeInAscii writes for the
// UTF-8 of a character ("%C3%A9") turned back into the character.
std::string WithoutPercentEncodedUtf8(std::string_view url) {
    std::string out;
    std::size_t at = 0;
    for (std::size_t percent = url.find('%'); percent != std::string_view::npos;) {
        std::string bytes;
        std::size_t end = percent;
        while (end + 2 < url.size() && url[end] == '%' && IsHexDigitUpper(url[end + 1]) &&
               IsHexDigitUpper(url[end + 2]) && url[end + 1] >= '8') {
            const auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
            bytes += static_cast<char>(digit(url[end + 1]) * 16 + digit(url[end + 2]));
            end += 3;
        }
        if (!bytes.empty() && IsUtf8(bytes)) {
            out.append(url.substr(at, percent - at));
            out += bytes;
            at = end;
        }
        percent = url.find('%', std::max(end, percent + 1));
    }
    if (at == 0) {
        return std::string(url);
    }
    out.append(url.substr(at));
    return out;
}

bool HasPercentCodes(const MenuDefinition& menu) {
    return std::any_of(menu.Entries.begin(), menu.Entries.end(),
                       [](const MenuEntry& entry) { return entry.URL.find('%') != std::string::npos; });
}

bool HasReferences(const MenuDefinition& menu) {
    bool found = false;
    MenuDefinition copy = menu;
    ForEachText(copy, [&found](std::string& text) { found = found || text.find("&#") != std::string::npos; });
    return found;
}

bool NameIn(const std::string& name, const std::vector<std::string>& names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

struct Generated {
    std::size_t Length = 0;
    MenuDefinition Menu;
};

// The place a menu read back was written for, as far as the code tells:
// its chosen option and marked link, and its spelling. Its addresses are
// read as they stand.
PagePlace WrittenPlace(const PageMenu& read) {
    PagePlace place;
    place.Xhtml = read.XhtmlSpelling;
    if (read.ChosenOption != 0 || read.MarksCurrent) {
        place.OwnEntry = read.ChosenOption;
    }
    return place;
}

// Whether the generator wrote the menu read back as `read` at `start`, as
// it stands: the menu written again for the place it was written for, in
// the page's code form and with the line break the code has there, gives
// the very bytes. The menu read back keeps the character references (and,
// in a page without a charset, the percent codes of its URLs) the page's
// form made the code use; they are tried also as the characters they stand
// for. A noscript element after the menu that is not its list of links (one
// an author wrote) is left out.
std::optional<Generated> GeneratedAt(std::string_view page, std::size_t start, const MenuDefinition& read,
                                     const PagePlace& written, CodeForm form, const std::vector<std::string>& names,
                                     bool& named) {
    std::vector<MenuDefinition> candidates{read};
    if (form != CodeForm::Utf8 && HasReferences(read)) {
        MenuDefinition decoded = read;
        ForEachText(decoded, [form](std::string& text) { text = WithoutEncodingReferences(text, form); });
        candidates.push_back(std::move(decoded));
    }
    if (form == CodeForm::NoCharset && HasPercentCodes(read)) {
        MenuDefinition decoded = candidates.back();
        for (MenuEntry& entry : decoded.Entries) {
            entry.URL = WithoutPercentEncodedUtf8(entry.URL);
        }
        candidates.push_back(std::move(decoded));
    }
    if (read.Options.NoScriptLinks) {
        const std::size_t count = candidates.size();
        for (std::size_t i = 0; i < count; ++i) {
            candidates.push_back(candidates[i]);
            candidates.back().Options.NoScriptLinks = false;
        }
    }
    const std::string_view lineBreak = LineBreakAt(page, start);
    // XHTML's texts were written for a page that knew named entities or for
    // one that did not.
    std::vector<PagePlace> places{written};
    if (written.Xhtml) {
        places.push_back(written);
        places.back().NamedEntities = true;
    }
    for (MenuDefinition& candidate : candidates) {
        if (!NameIn(candidate.MenuName, names)) {
            continue;
        }
        named = true;
        for (const PagePlace& place : places) {
            const std::string code = WithLineBreak(CodeInForm(BuildBodyCode(candidate, place), form), lineBreak);
            if (page.compare(start, code.size(), code) == 0) {
                return Generated{code.size(), std::move(candidate)};
            }
        }
    }
    return std::nullopt;
}

struct Edit {
    std::size_t Start;
    std::size_t End;
    std::string Text;
};

std::string Edited(std::string_view page, std::vector<Edit> edits) {
    // Code put in (an empty span) goes before code replaced at the same place.
    std::sort(edits.begin(), edits.end(),
              [](const Edit& a, const Edit& b) { return a.Start < b.Start || (a.Start == b.Start && a.End < b.End); });
    std::string out;
    out.reserve(page.size() + 1024);
    std::size_t at = 0;
    for (const Edit& edit : edits) {
        out.append(page.substr(at, edit.Start - at));
        out.append(edit.Text);
        at = edit.End;
    }
    out.append(page.substr(at));
    return out;
}

// For an XHTML page changed from `before` to `after`: nothing when `after` is
// well-formed; a warning when `before` was not well-formed either (the code
// written is); else NotWellFormed.
std::string CheckedXhtml(std::string_view before, std::string_view after) {
    const std::string problem = XmlProblem(after);
    if (problem.empty()) {
        return {};
    }
    if (const std::string was = XmlProblem(before); !was.empty()) {
        return "warning: the XHTML page is not well-formed XML (" + was +
               "); the menu's code in it is written in XML's spelling all the same";
    }
    throw NotWellFormed("the page is XHTML, and with the menu it would not be well-formed XML (" + problem +
                        "); not written");
}

// A span to remove with its line when nothing else stands on it.
CodeSpan WithItsLine(std::string_view page, CodeSpan span) {
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t start = span.Start;
    while (start > 0 && isBlank(page[start - 1])) {
        --start;
    }
    std::size_t end = span.End;
    while (end < page.size() && isBlank(page[end])) {
        ++end;
    }
    const bool lineStarts = start == 0 || html::IsLineBreak(page[start - 1]);
    const bool lineEnds = end == page.size() || html::IsLineBreak(page[end]);
    if (!lineStarts || !lineEnds) {
        return span;
    }
    if (end < page.size()) {
        end += page.compare(end, 2, "\r\n") == 0 ? 2 : 1;
    }
    return CodeSpan{start, end};
}

// What the page needs of the head code besides the menus it is written for:
// the functions of the inline head script anything outside the generator's
// menus of the names and its head code calls, and the script file where
// another select is in the file's form and nothing else names the file.
// Given as menus that need the same.
std::vector<MenuDefinition> OtherNeeds(std::string_view page, const PageCode& code) {
    std::vector<CodeSpan> spans = code.HeadScripts;
    for (const MenuInPage& menu : code.Menus) {
        spans.push_back({menu.Start, menu.End});
    }
    std::sort(spans.begin(), spans.end(), [](const CodeSpan& a, const CodeSpan& b) { return a.Start < b.Start; });
    const bool othersInFile = std::any_of(code.OtherSelects.begin(), code.OtherSelects.end(), NeedsScriptFile);
    bool calls = false;
    bool opens = false;
    bool namesFile = false;
    std::size_t at = 0;
    const auto search = [&](std::size_t end) {
        const std::string_view rest = page.substr(at, end - at);
        constexpr std::string_view kFunction = "QVL_Menu";
        for (std::size_t found = rest.find(kFunction); found != std::string_view::npos && !opens;
             found = rest.find(kFunction, found + 1)) {
            calls = true;
            opens = rest.substr(found + kFunction.size(), 4) == "Open";
        }
        namesFile = namesFile || (othersInFile && rest.find(kMenuScriptFileName) != std::string_view::npos);
    };
    for (const CodeSpan& span : spans) {
        if (span.Start > at) {
            search(span.Start);
        }
        at = std::max(at, span.End);
    }
    search(page.size());

    std::vector<MenuDefinition> needs;
    if (calls) {
        MenuDefinition inPage;
        inPage.Options.Target = opens ? OpenIn::NewWindow : OpenIn::Parent;
        needs.push_back(std::move(inPage));
    }
    if (othersInFile && !namesFile) {
        MenuDefinition inFile;
        inFile.Options.Script = ScriptStyle::SeparateFile;
        needs.push_back(std::move(inFile));
    }
    return needs;
}

// What the page's own script elements (not the generator's head code)
// provide of the head code: the script file's part, from one that loads a
// file named valtrove-menu.js by any address, and the inline part, from an
// inline one that defines QVL_Menu.
struct OwnHeadCode {
    bool Inline = false;
    bool File = false;
};

bool DefinesMenuFunction(std::string_view script) {
    constexpr std::string_view kName = "QVL_Menu";
    for (std::size_t at = script.find(kName); at != std::string_view::npos; at = script.find(kName, at + 1)) {
        std::size_t after = at + kName.size();
        if (after < script.size() &&
            (std::isalnum(static_cast<unsigned char>(script[after])) || script[after] == '_')) {
            continue;  // QVL_MenuOpen and the like
        }
        while (after < script.size() && html::IsHtmlBlank(script[after])) {
            ++after;
        }
        if (after < script.size() && script[after] == '=' && script.substr(after, 2) != "==") {
            return true;
        }
        std::size_t before = at;
        while (before > 0 && html::IsHtmlBlank(script[before - 1])) {
            --before;
        }
        if (before >= 8 && script.substr(before - 8, 8) == "function") {
            return true;
        }
    }
    return false;
}

OwnHeadCode FindOwnHeadCode(std::string_view page) {
    OwnHeadCode own;
    for (std::optional<html::Tag> tag = html::NextTag(page, 0); tag; tag = html::NextTag(page, tag->Next)) {
        if (tag->IsEnd || !html::SameName(tag->Name, "script")) {
            continue;
        }
        if (const auto src = html::AttributeValue(page, *tag, "src")) {
            std::string_view address = page.substr(src->first, src->second - src->first);
            address = address.substr(0, address.find_first_of("?#"));
            const std::size_t slash = address.find_last_of("/\\");
            own.File =
                own.File || address.substr(slash == std::string_view::npos ? 0 : slash + 1) == kMenuScriptFileName;
        } else if (tag->Next != kEnd) {
            own.Inline = own.Inline || DefinesMenuFunction(page.substr(tag->End, tag->Next - tag->End));
        }
        if (tag->Next == kEnd) {
            break;
        }
    }
    return own;
}

// Of the head code serving `served`, the part the page lacks: none when the
// page's own script elements provide it.
std::vector<MenuDefinition> MissingHeadCode(std::string_view page, const std::vector<MenuDefinition>& served) {
    const OwnHeadCode own = FindOwnHeadCode(page);
    std::vector<MenuDefinition> missing;
    for (const MenuDefinition& menu : served) {
        if (!(NeedsScriptFile(menu) ? own.File : own.Inline)) {
            missing.push_back(menu);
        }
    }
    return missing;
}

// For a page without head code of the generator: the head code it lacks,
// put in where insertion puts head code.
void AddMissingHeadCode(std::string_view page, const std::vector<MenuDefinition>& served, std::string_view scriptSrc,
                        CodeForm form, bool xhtml, std::vector<Edit>& edits) {
    const std::vector<MenuDefinition> missing = MissingHeadCode(page, served);
    if (missing.empty()) {
        return;
    }
    std::optional<InsertPoint> point = FindInsertPoint(page, PageTag::HeadEnd);
    if (!point) {
        point = ParsedInsertPoint(page, PageTag::HeadEnd);
    }
    if (!point) {
        throw TagNotFound(std::string(kClosingHeadTagMissing));
    }
    edits.push_back({point->At, point->At,
                     CodeForPoint(CodeInForm(BuildPageHeadCode(missing, scriptSrc, xhtml), form), point->BreakBefore,
                                  PageLineBreak(page))});
}

// The page's head codes made one, serving `served`: the first replaced, the
// others removed. A page without any gets what it lacks.
void EditHeadScripts(std::string_view page, const PageCode& code, const std::vector<MenuDefinition>& served,
                     std::string_view scriptSrc, CodeForm form, bool xhtml, std::vector<Edit>& edits) {
    if (code.HeadScripts.empty()) {
        AddMissingHeadCode(page, served, scriptSrc, form, xhtml, edits);
        return;
    }
    const CodeSpan first = code.HeadScripts.front();
    std::string head =
        WithLineBreak(CodeInForm(BuildPageHeadCode(served, scriptSrc, xhtml), form), LineBreakAt(page, first.Start));
    // Head code of several pieces (the inline script and the file's tag) that
    // stands in the page as it is written is one span.
    const std::size_t last = code.HeadScripts.back().End;
    if (page.substr(first.Start, last - first.Start) == head) {
        edits.push_back({first.Start, last, std::move(head)});
        return;
    }
    edits.push_back({first.Start, first.End, std::move(head)});
    for (std::size_t i = 1; i < code.HeadScripts.size(); ++i) {
        const CodeSpan gone = WithItsLine(page, code.HeadScripts[i]);
        edits.push_back({gone.Start, gone.End, {}});
    }
}

// Where the last tag that may start a select or a script element does
// ("<select" or "<script" in any case): the walk over the page's tags ends
// there. Pages hold many tags and few of these, so the page is searched
// eight bytes at a time, backwards, for "<" followed by "s" or "S"; each word
// where the test may have hit is then read byte by byte.
std::size_t LastTagOfInterest(std::string_view page) {
    const auto isTag = [page](std::size_t at) {
        if (page[at] != '<') {
            return false;
        }
        const std::string_view name = page.substr(at + 1, 6);
        return html::SameName(name, "select") || html::SameName(name, "script");
    };
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    // Marks every zero byte, and maybe a few others.
    const auto zeroBytes = [](std::uint64_t word) { return (word - kOnes) & ~word & kHighs; };
    const auto load = [page](std::size_t at) {
        std::uint64_t word;
        std::memcpy(&word, page.data() + at, sizeof word);
        return word;
    };
    // Positions below `at` are still to be searched.
    std::size_t at = page.size();
    while (at > 0 && at + 8 > page.size()) {
        if (isTag(--at)) {
            return at;
        }
    }
    while (at >= 8) {
        const std::size_t word = at - 8;
        const std::uint64_t less = zeroBytes(load(word) ^ (kOnes * '<'));
        const std::uint64_t letter = zeroBytes((load(word + 1) | (kOnes * 0x20)) ^ (kOnes * 's'));
        if ((less & letter) != 0) {
            for (std::size_t k = 8; k-- > 0;) {
                if (isTag(word + k)) {
                    return word + k;
                }
            }
        }
        at = word;
    }
    while (at > 0) {
        if (isTag(--at)) {
            return at;
        }
    }
    return kEnd;
}

}  // namespace

// Spans of pages already found to be the generator's code, byte for byte,
// kept for each place a page may have (PlaceKey): the pages of one folder
// mostly hold the same few versions of the menu, written for that folder.
// Also the menu's code as it is now for each place, made once.
class KnownCode {
public:
    // The span known to start at `start`, if any.
    std::optional<Generated> Match(const std::string& place, std::string_view page, std::size_t start, CodeForm form) {
        const std::lock_guard lock(mutex_);
        const auto found = places_.find(place);
        if (found == places_.end()) {
            return std::nullopt;
        }
        for (const Span& span : found->second.Spans) {
            if (span.Form == form && page.compare(start, span.Bytes.size(), span.Bytes) == 0) {
                return Generated{span.Bytes.size(), span.Menu};
            }
        }
        return std::nullopt;
    }

    void Remember(const std::string& place, std::string_view bytes, const MenuDefinition& menu, CodeForm form) {
        const std::lock_guard lock(mutex_);
        RememberLocked(places_[place], bytes, menu, form);
    }

    // The code `make` gives the menu as it is now for the place, in the form,
    // made the first time it is asked for; known from then on.
    template <typename Make>
    const std::string& Body(const std::string& place, CodeForm form, const MenuDefinition& menu, Make make) {
        const std::lock_guard lock(mutex_);
        Place& known = places_[place];
        std::optional<std::string>& body = known.Bodies[static_cast<int>(form)];
        if (!body) {
            body = make();
            for (const std::string_view lineBreak : kLineBreaks) {
                RememberLocked(known, WithLineBreak(*body, lineBreak), menu, form);
            }
        }
        return *body;
    }

private:
    struct Span {
        std::string Bytes;
        MenuDefinition Menu;
        CodeForm Form;
    };
    struct Place {
        std::vector<Span> Spans;
        std::optional<std::string> Bodies[4];
    };

    void RememberLocked(Place& known, std::string_view bytes, const MenuDefinition& menu, CodeForm form) {
        const bool found = std::any_of(known.Spans.begin(), known.Spans.end(),
                                       [&](const Span& span) { return span.Form == form && span.Bytes == bytes; });
        if (!found && known.Spans.size() < kMostSpansOfPlace && spans_ < kMostSpans) {
            known.Spans.push_back({std::string(bytes), menu, form});
            ++spans_;
        }
    }

    static constexpr std::size_t kMostSpansOfPlace = 64;
    static constexpr std::size_t kMostSpans = 4096;
    std::mutex mutex_;
    std::map<std::string, Place> places_;  // its elements stay where they are
    std::size_t spans_ = 0;
};

namespace {

// Whether an element the generator may write after a select (a Go button,
// a noscript list) starts at `at`, after blanks: a known span that ends
// there may be only the start of the code.
bool FollowedByMenuPart(std::string_view page, std::size_t at) {
    while (at < page.size() && html::IsHtmlBlank(page[at])) {
        ++at;
    }
    if (at >= page.size() || page[at] != '<') {
        return false;
    }
    const std::optional<html::Tag> tag = html::NextTag(page, at);
    return tag && tag->Start == at && !tag->IsEnd && html::NameIn(tag->Name, {"button", "noscript"});
}

// The key of a place among the known spans.
std::string PlaceKey(const PagePlace& place) {
    std::string key;
    if (place.Folder) {
        key += "f" + std::to_string(place.Folder->Up);
        for (const std::string& name : place.Folder->Names) {
            key += '/';
            key += name;
        }
        key += '\0';
    }
    if (place.OwnEntry) {
        key += "e" + std::to_string(*place.OwnEntry);
    }
    if (place.Xhtml) {
        key += place.NamedEntities ? "X" : "x";
    }
    return key;
}

PageCode FindCode(std::string_view page, const std::vector<std::string>& names, KnownCode* known,
                  const std::string& place = {}) {
    PageCode code;
    std::optional<CodeForm> form;
    const std::size_t last = LastTagOfInterest(page);
    std::optional<html::Tag> tag = last == kEnd ? std::nullopt : html::NextTag(page, 0);
    while (tag && tag->Start <= last) {
        std::size_t next = tag->Next;
        if (!tag->IsEnd && html::SameName(tag->Name, "select")) {
            if (!form) {
                form = CodeFormOf(page);
            }
            std::optional<Generated> generated = known ? known->Match(place, page, tag->Start, *form) : std::nullopt;
            if (generated && FollowedByMenuPart(page, tag->Start + generated->Length)) {
                generated.reset();
            }
            std::size_t sourceEnd = kEnd;
            std::optional<MenuDefinition> other;
            bool named = false;
            if (!generated) {
                sourceEnd = SelectSourceEnd(page, *tag);
                std::vector<PageMenu> read = MenusFromPage(page.substr(tag->Start, sourceEnd - tag->Start));
                if (!read.empty()) {
                    const PagePlace written = WrittenPlace(read.front());
                    other = ReadInUtf8(std::move(read.front().Menu), *form);
                    generated = GeneratedAt(page, tag->Start, *other, written, *form, names, named);
                    if (generated && known) {
                        known->Remember(place, page.substr(tag->Start, generated->Length), generated->Menu, *form);
                    }
                }
            }
            if (generated) {
                next = tag->Start + generated->Length;
                code.Menus.push_back({tag->Start, next, std::move(generated->Menu)});
            } else if (other) {
                if (named) {
                    code.ChangedByHand.push_back({tag->Start, sourceEnd});
                }
                code.OtherSelects.push_back(std::move(*other));
            }
        } else if (!tag->IsEnd && html::SameName(tag->Name, "script") && tag->Next != kEnd) {
            const std::optional<html::Tag> close = html::NextTag(page, tag->Next);
            if (close && close->IsEnd && close->Start == tag->Next) {
                const std::string_view source = page.substr(tag->Start, close->End - tag->Start);
                if (IsHeadForm(source)) {
                    code.HeadScripts.push_back({tag->Start, close->End});
                    if (const std::optional<std::string_view> src = ScriptTagSrc(source);
                        src && code.ScriptSrc.empty()) {
                        code.ScriptSrc = *src;
                    }
                }
                next = close->End;
            }
        }
        if (next == kEnd) {
            break;
        }
        tag = html::NextTag(page, next);
    }
    return code;
}

}  // namespace

MenuDefinition MenuInUtf8(const MenuDefinition& menu) {
    bool utf8 = true;
    MenuDefinition copy = menu;
    ForEachText(copy, [&utf8](std::string& text) { utf8 = utf8 && IsUtf8(text); });
    if (utf8) {
        return copy;
    }
    ForEachText(copy, [](std::string& text) { text = Utf8FromWindows1252(text); });
    return copy;
}

PageCode FindPageCode(std::string_view page, const std::vector<std::string>& names) {
    return FindCode(page, names, nullptr);
}

bool PageHoldsMenu(std::string_view page, const std::string& name) {
    const std::vector<std::string> names{name};
    return HoldsAny(page, NameNeedles(names)) && !FindPageCode(page, names).Menus.empty();
}

MenuUpdate::MenuUpdate(const MenuDefinition& menu, std::vector<std::string> oldNames) : menu_(MenuInUtf8(menu)) {
    names_.push_back(menu_.MenuName);
    for (std::string& name : oldNames) {
        if (!NameIn(name, names_)) {
            names_.push_back(std::move(name));
        }
    }
    needles_ = NameNeedles(names_);
    // The menu's own code, as a page without a place would hold it, is
    // known from the start.
    known_ = std::make_shared<KnownCode>();
    const std::string body = BuildBodyCode(menu_);
    for (const CodeForm form : kForms) {
        bodies_[static_cast<int>(form)] =
            known_->Body({}, form, menu_, [&body, form] { return CodeInForm(body, form); });
    }
}

MenuUpdate::~MenuUpdate() = default;

PageChange MenuUpdate::Apply(std::string_view page, std::string_view scriptSrc) const {
    return Apply(page, PagePlace{}, scriptSrc);
}

PageChange MenuUpdate::Apply(std::string_view page, const PagePlace& place, std::string_view scriptSrc) const {
    PageChange change;
    if (!HoldsAny(page, needles_)) {
        return change;
    }
    if (IsFramesetPage(page)) {
        throw FramesetPage(std::string(kFramesetPage));
    }
    const std::string key = PlaceKey(place);
    const PageCode code = FindCode(page, names_, known_.get(), key);
    change.ByHand = code.ChangedByHand.size();
    if (code.Menus.empty()) {
        return change;
    }
    const CodeForm form = CodeFormOf(page);
    const std::string& body = place.IsDefault() ? bodies_[static_cast<int>(form)] : known_->Body(key, form, menu_, [&] {
        return CodeInForm(BuildBodyCode(menu_, place), form);
    });
    std::vector<Edit> edits;
    for (const MenuInPage& menu : code.Menus) {
        edits.push_back({menu.Start, menu.End, WithLineBreak(body, LineBreakAt(page, menu.Start))});
    }
    std::vector<MenuDefinition> served = OtherNeeds(page, code);
    served.push_back(menu_);
    EditHeadScripts(page, code, served, HeadScriptSrc(code, scriptSrc), form, place.Xhtml, edits);
    if (std::all_of(edits.begin(), edits.end(),
                    [page](const Edit& edit) { return page.substr(edit.Start, edit.End - edit.Start) == edit.Text; })) {
        change.Outcome = PageOutcome::Current;
        return change;
    }
    change.Outcome = PageOutcome::Changed;
    change.Bytes = Edited(page, std::move(edits));
    if (place.Xhtml) {
        change.Warning = CheckedXhtml(page, change.Bytes);
    }
    return change;
}

bool MenuUpdate::MayHold(std::string_view page) const {
    return HoldsAny(page, needles_);
}

std::string_view MenuUpdate::HeadScriptSrc(const PageCode& code, std::string_view scriptSrc) const {
    if (NeedsScriptFile(menu_) || code.ScriptSrc.empty()) {
        return scriptSrc;
    }
    return code.ScriptSrc;
}

std::optional<std::string> MergeMenuIntoPage(std::string_view page, const MenuDefinition& menu,
                                             std::string_view scriptSrc) {
    return MergeMenuIntoPage(page, menu, PagePlace{}, scriptSrc);
}

std::optional<std::string> MergeMenuIntoPage(std::string_view page, const MenuDefinition& menu, const PagePlace& place,
                                             std::string_view scriptSrc) {
    const MenuUpdate update(menu);
    PageChange change = update.Apply(page, place, scriptSrc);
    if (change.Outcome == PageOutcome::Changed) {
        return std::move(change.Bytes);
    }
    if (change.Outcome == PageOutcome::Current) {
        return std::string(page);
    }
    const PageCode code = FindPageCode(page, update.Names());
    const CodeForm form = CodeFormOf(page);
    const std::string bodyCode = CodeInForm(BuildBodyCode(update.Menu(), place), form);
    std::vector<MenuDefinition> served = OtherNeeds(page, code);
    served.push_back(update.Menu());
    if (code.HeadScripts.empty()) {
        // Head code of the page's own serves the menu, or none does.
        const std::vector<MenuDefinition> missing = MissingHeadCode(page, served);
        if (missing.size() == served.size()) {
            return std::nullopt;
        }
        const std::string headCode =
            missing.empty()
                ? std::string()
                : CodeInForm(BuildPageHeadCode(missing, update.HeadScriptSrc(code, scriptSrc), place.Xhtml), form);
        return InsertCodeIntoPage(page, headCode, bodyCode);
    }
    if (IsFramesetPage(page)) {
        throw FramesetPage(std::string(kFramesetPage));
    }
    // The head code there serves the new menu too; the body code goes where
    // InsertCodeIntoPage puts it.
    std::vector<Edit> edits;
    EditHeadScripts(page, code, served, update.HeadScriptSrc(code, scriptSrc), form, place.Xhtml, edits);
    const std::string withHead = Edited(page, std::move(edits));
    std::optional<InsertPoint> body = FindInsertPoint(withHead, PageTag::BodyStart);
    if (!body) {
        body = ParsedInsertPoint(withHead, PageTag::BodyStart);
    }
    if (!body) {
        throw TagNotFound(std::string(kBodyTagMissing));
    }
    std::string out = withHead;
    out.insert(body->At, CodeForPoint(bodyCode, body->BreakBefore, PageLineBreak(page)));
    return out;
}

std::string PutMenuIntoPage(std::string_view page, const MenuDefinition& menu, const PagePlace& place,
                            std::string_view scriptSrc, std::string* warning) {
    std::optional<std::string> out = MergeMenuIntoPage(page, menu, place, scriptSrc);
    if (!out) {
        const MenuDefinition utf8 = MenuInUtf8(menu);
        const CodeForm form = CodeFormOf(page);
        out = InsertCodeIntoPage(page, CodeInForm(BuildHeadCode(utf8, scriptSrc, place.Xhtml), form),
                                 CodeInForm(BuildBodyCode(utf8, place), form));
    }
    if (place.Xhtml && *out != page) {
        std::string problem = CheckedXhtml(page, *out);
        if (warning != nullptr) {
            *warning = std::move(problem);
        }
    }
    return std::move(*out);
}

}  // namespace valtrove::core
