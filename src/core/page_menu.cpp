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
    for (std::string* text : {&menu.Style.Color, &menu.Style.Background, &menu.Style.Width,
                              &menu.Style.FontWeight, &menu.Options.Label, &menu.Options.GoButtonText}) {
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

// Every head script the generator writes, with each line break.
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

bool IsHeadForm(std::string_view source) {
    const std::vector<std::string>& forms = HeadForms();
    return std::find(forms.begin(), forms.end(), source) != forms.end();
}

// The bytes of `name` in a select's name attribute, in each encoding: a page
// without any of them holds no menu of that name.
std::vector<std::string> NameNeedles(const std::vector<std::string>& names) {
    std::vector<std::string> needles;
    for (const std::string& name : names) {
        const std::string encoded = Encoded(name, TextPlace::AttributeText);
        for (const PageEncoding encoding : {PageEncoding::Utf8, PageEncoding::Windows1252, PageEncoding::OtherAscii}) {
            std::string needle = CodeInPageEncoding(encoded, encoding);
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
    for (std::optional<html::Tag> tag = html::NextTag(page, select.Next); tag;
         tag = html::NextTag(page, tag->Next)) {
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

// A menu read back from a page of `encoding`, texts in UTF-8.
MenuDefinition ReadInUtf8(MenuDefinition menu, PageEncoding encoding) {
    if (encoding == PageEncoding::Windows1252) {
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

// The text with each numeric character reference that CodeInPageEncoding
// writes for a character the encoding cannot hold ("&#937;") turned back
// into the character.
std::string WithoutEncodingReferences(std::string_view text, PageEncoding encoding) {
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
        if (CodeInPageEncoding(character, encoding) == character) {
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
// it stands: the menu written again, in the page's encoding and with the
// line break the code has there, gives the very bytes. The menu read back
// keeps the character references the page's encoding made the code use; in
// a value or an attribute they are tried also as the characters they stand
// for.
std::optional<Generated> GeneratedAt(std::string_view page, std::size_t start, const MenuDefinition& read,
                                     PageEncoding encoding, const std::vector<std::string>& names,
                                     bool& named) {
    std::vector<MenuDefinition> candidates{read};
    if (encoding != PageEncoding::Utf8 && HasReferences(read)) {
        MenuDefinition decoded = read;
        ForEachText(decoded, [encoding](std::string& text) { text = WithoutEncodingReferences(text, encoding); });
        candidates.push_back(std::move(decoded));
    }
    const std::string_view lineBreak = LineBreakAt(page, start);
    for (MenuDefinition& candidate : candidates) {
        if (!NameIn(candidate.MenuName, names)) {
            continue;
        }
        named = true;
        const std::string code = WithLineBreak(CodeInPageEncoding(BuildBodyCode(candidate), encoding), lineBreak);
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

// The page's head scripts made one, serving `served`: the first replaced,
// the others removed.
void EditHeadScripts(std::string_view page, const PageCode& code, const std::vector<MenuDefinition>& served,
                     PageEncoding encoding, std::vector<Edit>& edits) {
    if (code.HeadScripts.empty()) {
        return;
    }
    const std::string head = CodeInPageEncoding(BuildPageHeadCode(served), encoding);
    const CodeSpan first = code.HeadScripts.front();
    edits.push_back({first.Start, first.End, WithLineBreak(head, LineBreakAt(page, first.Start))});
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
    std::optional<Generated> Match(std::string_view page, std::size_t start, PageEncoding encoding) {
        const std::lock_guard lock(mutex_);
        for (const Span& span : spans_) {
            if (span.Encoding == encoding && page.compare(start, span.Bytes.size(), span.Bytes) == 0) {
                return Generated{span.Bytes.size(), span.Menu};
            }
        }
        return std::nullopt;
    }

    void Remember(std::string_view bytes, const MenuDefinition& menu, PageEncoding encoding) {
        const std::lock_guard lock(mutex_);
        const bool known = std::any_of(spans_.begin(), spans_.end(), [&](const Span& span) {
            return span.Encoding == encoding && span.Bytes == bytes;
        });
        if (!known && spans_.size() < kMostSpans) {
            spans_.push_back({std::string(bytes), menu, encoding});
        }
    }

private:
    struct Span {
        std::string Bytes;
        MenuDefinition Menu;
        PageEncoding Encoding;
    };
    static constexpr std::size_t kMostSpans = 64;
    std::mutex mutex_;
    std::vector<Span> spans_;
};

namespace {

PageCode FindCode(std::string_view page, const std::vector<std::string>& names, KnownCode* known) {
    PageCode code;
    std::optional<PageEncoding> encoding;
    const std::size_t last = LastTagOfInterest(page);
    std::optional<html::Tag> tag = last == kEnd ? std::nullopt : html::NextTag(page, 0);
    while (tag && tag->Start <= last) {
        std::size_t next = tag->Next;
        if (!tag->IsEnd && html::SameName(tag->Name, "select")) {
            if (!encoding) {
                encoding = PageEncodingOf(page);
            }
            std::optional<Generated> generated = known ? known->Match(page, tag->Start, *encoding) : std::nullopt;
            std::size_t sourceEnd = kEnd;
            std::optional<MenuDefinition> other;
            bool named = false;
            if (!generated) {
                sourceEnd = SelectSourceEnd(page, *tag);
                std::vector<PageMenu> read = MenusFromPage(page.substr(tag->Start, sourceEnd - tag->Start));
                if (!read.empty()) {
                    other = ReadInUtf8(std::move(read.front().Menu), *encoding);
                    generated = GeneratedAt(page, tag->Start, *other, *encoding, names, named);
                    if (generated && known) {
                        known->Remember(page.substr(tag->Start, generated->Length), generated->Menu, *encoding);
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
                if (IsHeadForm(page.substr(tag->Start, close->End - tag->Start))) {
                    code.HeadScripts.push_back({tag->Start, close->End});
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

std::string CodeInPageEncoding(std::string_view code, PageEncoding encoding) {
    return TextInPageEncoding(code, encoding);
}

PageCode FindPageCode(std::string_view page, const std::vector<std::string>& names) {
    return FindCode(page, names, nullptr);
}

bool PageHoldsMenu(std::string_view page, const std::string& name) {
    const std::vector<std::string> names{name};
    return HoldsAny(page, NameNeedles(names)) && !FindPageCode(page, names).Menus.empty();
}

MenuUpdate::MenuUpdate(const MenuDefinition& menu, std::vector<std::string> oldNames)
    : menu_(MenuInUtf8(menu)) {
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
    for (const PageEncoding encoding : {PageEncoding::Utf8, PageEncoding::Windows1252, PageEncoding::OtherAscii}) {
        std::string& inPage = bodies_[static_cast<int>(encoding)];
        inPage = CodeInPageEncoding(body, encoding);
        for (const std::string_view lineBreak : kLineBreaks) {
            known_->Remember(WithLineBreak(inPage, lineBreak), menu_, encoding);
        }
    }
}

MenuUpdate::~MenuUpdate() = default;

PageChange MenuUpdate::Apply(std::string_view page) const {
    PageChange change;
    if (!HoldsAny(page, needles_)) {
        return change;
    }
    const PageCode code = FindCode(page, names_, known_.get());
    change.ByHand = code.ChangedByHand.size();
    if (code.Menus.empty()) {
        return change;
    }
    const PageEncoding encoding = PageEncodingOf(page);
    const std::string& body = bodies_[static_cast<int>(encoding)];
    std::vector<Edit> edits;
    for (const MenuInPage& menu : code.Menus) {
        edits.push_back({menu.Start, menu.End, WithLineBreak(body, LineBreakAt(page, menu.Start))});
    }
    std::vector<MenuDefinition> served = code.OtherSelects;
    served.push_back(menu_);
    EditHeadScripts(page, code, served, encoding, edits);
    if (std::all_of(edits.begin(), edits.end(), [page](const Edit& edit) {
            return page.substr(edit.Start, edit.End - edit.Start) == edit.Text;
        })) {
        change.Outcome = PageOutcome::Current;
        return change;
    }
    change.Outcome = PageOutcome::Changed;
    change.Bytes = Edited(page, std::move(edits));
    return change;
}

std::optional<std::string> MergeMenuIntoPage(std::string_view page, const MenuDefinition& menu) {
    const MenuUpdate update(menu);
    PageChange change = update.Apply(page);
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
    // The head script there serves the new menu too; the select goes just
    // inside the body, as InsertCodeIntoPage puts it.
    const PageEncoding encoding = PageEncodingOf(page);
    std::vector<MenuDefinition> served = code.OtherSelects;
    served.push_back(update.Menu());
    std::vector<Edit> edits;
    EditHeadScripts(page, code, served, encoding, edits);
    const std::string withHead = Edited(page, std::move(edits));
    const std::optional<InsertPoint> body = FindInsertPoint(withHead, PageTag::BodyStart);
    if (!body) {
        throw TagNotFound(std::string(kBodyTagMissing));
    }
    const std::string bodyCode =
        CodeForPoint(CodeInPageEncoding(BuildBodyCode(update.Menu()), encoding), body->BreakBefore, PageLineBreak(page));
    std::string out = withHead;
    out.insert(body->At, bodyCode);
    return out;
}

}  // namespace valtrove::core
