#include "core/page_menu.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "core/code_generator.h"
#include "core/html_scan.h"
#include "core/page_import.h"
#include "core/page_insert.h"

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
            std::string head = BuildHeadCode(menu);
            if (std::find(heads.begin(), heads.end(), head) == heads.end()) {
                heads.push_back(std::move(head));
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

// The address of a script file tag as the generator writes it, or nothing
// when `source` is not one.
std::optional<std::string_view> ScriptTagSrc(std::string_view source) {
    const std::string empty = BuildScriptTag("");
    const std::size_t open = empty.find('"') + 1;
    const std::string_view before = std::string_view(empty).substr(0, open);
    const std::string_view after = std::string_view(empty).substr(open);
    if (source.size() <= empty.size() || !source.starts_with(before) || !source.ends_with(after)) {
        return std::nullopt;
    }
    const std::string_view src = source.substr(open, source.size() - empty.size());
    return IsScriptSrcForm(src) ? std::optional(src) : std::nullopt;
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

// Whether the generator wrote the menu read back as `read` at `start`, as
// it stands: the menu written again, in the page's code form and with the
// line break the code has there, gives the very bytes. The menu read back
// keeps the character references (and, in a page without a charset, the
// percent codes of its URLs) the page's form made the code use; they are
// tried also as the characters they stand for. A noscript element after the
// menu that is not its list of links (one an author wrote) is left out.
std::optional<Generated> GeneratedAt(std::string_view page, std::size_t start, const MenuDefinition& read,
                                     CodeForm form, const std::vector<std::string>& names, bool& named) {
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
    for (MenuDefinition& candidate : candidates) {
        if (!NameIn(candidate.MenuName, names)) {
            continue;
        }
        named = true;
        const std::string code = WithLineBreak(CodeInForm(BuildBodyCode(candidate), form), lineBreak);
        if (page.compare(start, code.size(), code) == 0) {
            return Generated{code.size(), std::move(candidate)};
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
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.Start < b.Start; });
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

// The page's head codes made one, serving `served`: the first replaced, the
// others removed.
void EditHeadScripts(std::string_view page, const PageCode& code, const std::vector<MenuDefinition>& served,
                     std::string_view scriptSrc, CodeForm form, std::vector<Edit>& edits) {
    if (code.HeadScripts.empty()) {
        return;
    }
    const CodeSpan first = code.HeadScripts.front();
    std::string head =
        WithLineBreak(CodeInForm(BuildPageHeadCode(served, scriptSrc), form), LineBreakAt(page, first.Start));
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

class KnownCode {
public:
    // The span known to start at `start`, if any.
    std::optional<Generated> Match(std::string_view page, std::size_t start, CodeForm form) {
        const std::lock_guard lock(mutex_);
        for (const Span& span : spans_) {
            if (span.Form == form && page.compare(start, span.Bytes.size(), span.Bytes) == 0) {
                return Generated{span.Bytes.size(), span.Menu};
            }
        }
        return std::nullopt;
    }

    void Remember(std::string_view bytes, const MenuDefinition& menu, CodeForm form) {
        const std::lock_guard lock(mutex_);
        const bool known = std::any_of(spans_.begin(), spans_.end(),
                                       [&](const Span& span) { return span.Form == form && span.Bytes == bytes; });
        if (!known && spans_.size() < kMostSpans) {
            spans_.push_back({std::string(bytes), menu, form});
        }
    }

private:
    struct Span {
        std::string Bytes;
        MenuDefinition Menu;
        CodeForm Form;
    };
    static constexpr std::size_t kMostSpans = 64;
    std::mutex mutex_;
    std::vector<Span> spans_;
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

PageCode FindCode(std::string_view page, const std::vector<std::string>& names, KnownCode* known) {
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
            std::optional<Generated> generated = known ? known->Match(page, tag->Start, *form) : std::nullopt;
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
                    other = ReadInUtf8(std::move(read.front().Menu), *form);
                    generated = GeneratedAt(page, tag->Start, *other, *form, names, named);
                    if (generated && known) {
                        known->Remember(page.substr(tag->Start, generated->Length), generated->Menu, *form);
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
    // The menu's own code, as every page would hold it, is known from the
    // start.
    known_ = std::make_shared<KnownCode>();
    const std::string body = BuildBodyCode(menu_);
    for (const CodeForm form : kForms) {
        std::string& inPage = bodies_[static_cast<int>(form)];
        inPage = CodeInForm(body, form);
        for (const std::string_view lineBreak : kLineBreaks) {
            known_->Remember(WithLineBreak(inPage, lineBreak), menu_, form);
        }
    }
}

MenuUpdate::~MenuUpdate() = default;

PageChange MenuUpdate::Apply(std::string_view page, std::string_view scriptSrc) const {
    PageChange change;
    if (!HoldsAny(page, needles_)) {
        return change;
    }
    if (IsFramesetPage(page)) {
        throw FramesetPage(std::string(kFramesetPage));
    }
    const PageCode code = FindCode(page, names_, known_.get());
    change.ByHand = code.ChangedByHand.size();
    if (code.Menus.empty()) {
        return change;
    }
    const CodeForm form = CodeFormOf(page);
    const std::string& body = bodies_[static_cast<int>(form)];
    std::vector<Edit> edits;
    for (const MenuInPage& menu : code.Menus) {
        edits.push_back({menu.Start, menu.End, WithLineBreak(body, LineBreakAt(page, menu.Start))});
    }
    std::vector<MenuDefinition> served = OtherNeeds(page, code);
    served.push_back(menu_);
    EditHeadScripts(page, code, served, HeadScriptSrc(code, scriptSrc), form, edits);
    if (std::all_of(edits.begin(), edits.end(),
                    [page](const Edit& edit) { return page.substr(edit.Start, edit.End - edit.Start) == edit.Text; })) {
        change.Outcome = PageOutcome::Current;
        return change;
    }
    change.Outcome = PageOutcome::Changed;
    change.Bytes = Edited(page, std::move(edits));
    return change;
}

std::string_view MenuUpdate::HeadScriptSrc(const PageCode& code, std::string_view scriptSrc) const {
    if (NeedsScriptFile(menu_) || code.ScriptSrc.empty()) {
        return scriptSrc;
    }
    return code.ScriptSrc;
}

std::optional<std::string> MergeMenuIntoPage(std::string_view page, const MenuDefinition& menu,
                                             std::string_view scriptSrc) {
    const MenuUpdate update(menu);
    PageChange change = update.Apply(page, scriptSrc);
    if (change.Outcome == PageOutcome::Changed) {
        return std::move(change.Bytes);
    }
    if (change.Outcome == PageOutcome::Current) {
        return std::string(page);
    }
    const PageCode code = FindPageCode(page, update.Names());
    if (code.HeadScripts.empty()) {
        return std::nullopt;
    }
    if (IsFramesetPage(page)) {
        throw FramesetPage(std::string(kFramesetPage));
    }
    // The head code there serves the new menu too; the body code goes where
    // InsertCodeIntoPage puts it.
    const CodeForm form = CodeFormOf(page);
    std::vector<MenuDefinition> served = OtherNeeds(page, code);
    served.push_back(update.Menu());
    std::vector<Edit> edits;
    EditHeadScripts(page, code, served, update.HeadScriptSrc(code, scriptSrc), form, edits);
    const std::string withHead = Edited(page, std::move(edits));
    std::optional<InsertPoint> body = FindInsertPoint(withHead, PageTag::BodyStart);
    if (!body) {
        body = ParsedInsertPoint(withHead, PageTag::BodyStart);
    }
    if (!body) {
        throw TagNotFound(std::string(kBodyTagMissing));
    }
    const std::string bodyCode =
        CodeForPoint(CodeInForm(BuildBodyCode(update.Menu()), form), body->BreakBefore, PageLineBreak(page));
    std::string out = withHead;
    out.insert(body->At, bodyCode);
    return out;
}

}  // namespace valtrove::core
