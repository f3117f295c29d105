#include "core/page_import.h"

#include <gumbo.h>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <memory>
#include <string>

#include "core/code_generator.h"

namespace valtrove::core {

namespace {

bool IsLineBreak(char c) {
    return c == '\r' || c == '\n';
}

bool IsHtmlBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether `name` is `lowerName` with letters in any case.
bool SameName(std::string_view name, std::string_view lowerName) {
    return name.size() == lowerName.size() &&
           std::equal(name.begin(), name.end(), lowerName.begin(),
                      [](char c, char t) { return Lower(c) == t; });
}

// Drops line breaks (with the blanks around them) at both ends of a text and
// turns each such run inside it into one space; other blanks stay.
std::string WithoutLineBreaks(std::string_view text) {
    if (text.find_first_of("\r\n") == std::string_view::npos) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        if (!IsHtmlBlank(text[at])) {
            out += text[at++];
            continue;
        }
        std::size_t end = at;
        bool lineBreak = false;
        while (end < text.size() && IsHtmlBlank(text[end])) {
            lineBreak = lineBreak || IsLineBreak(text[end]);
            ++end;
        }
        if (!lineBreak) {
            out.append(text, at, end - at);
        } else if (at > 0 && end < text.size()) {
            out += ' ';
        }
        at = end;
    }
    return out;
}

// Replaces the entity references the generator writes for a place with the
// characters they stand for; every other entity stays as written.
std::string Decoded(std::string_view text, bool quotes) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t amp = text.find('&', at);
        if (amp == std::string_view::npos) {
            break;
        }
        out.append(text, at, amp - at);
        const std::string_view rest = text.substr(amp);
        if (rest.substr(0, 4) == "&lt;") {
            out += '<';
            at = amp + 4;
        } else if (quotes && rest.substr(0, 6) == "&quot;") {
            out += '"';
            at = amp + 6;
        } else {
            out += '&';
            at = amp + 1;
        }
    }
    out.append(text, at);
    return out;
}

// The source of an attribute's value without its quotes; empty when the
// element does not have the attribute.
std::string_view SourceValue(const GumboElement& element, const char* name, bool* present = nullptr) {
    const GumboAttribute* attribute = gumbo_get_attribute(&element.attributes, name);
    if (present != nullptr) {
        *present = attribute != nullptr;
    }
    if (attribute == nullptr) {
        return {};
    }
    std::string_view value(attribute->original_value.data, attribute->original_value.length);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return value;
}

// The source text of an option: its text children as written.
std::string OptionSourceText(const GumboElement& option) {
    std::string text;
    for (unsigned i = 0; i < option.children.length; ++i) {
        const auto* child = static_cast<const GumboNode*>(option.children.data[i]);
        if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE ||
            child->type == GUMBO_NODE_CDATA) {
            text.append(child->v.text.original_text.data, child->v.text.original_text.length);
        }
    }
    return text;
}

// Splits at ";" but not at one that ends an entity reference such as
// "&amp;", so typed entities stay inside their value.
std::vector<std::string_view> Declarations(std::string_view style) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    std::size_t entity = std::string_view::npos;  // position of an open "&name"
    for (std::size_t at = 0; at < style.size(); ++at) {
        const char c = style[at];
        if (c == '&') {
            entity = at;
        } else if (c == ';') {
            if (entity != std::string_view::npos && at > entity + 1) {
                entity = std::string_view::npos;
                continue;
            }
            out.push_back(style.substr(start, at - start));
            start = at + 1;
            entity = std::string_view::npos;
        } else if (entity != std::string_view::npos &&
                   !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '#')) {
            entity = std::string_view::npos;
        }
    }
    out.push_back(style.substr(start));
    return out;
}

std::string_view TrimmedHtml(std::string_view text) {
    while (!text.empty() && IsHtmlBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsHtmlBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool PropertyIs(std::string_view name, std::string_view lowerName) {
    return SameName(TrimmedHtml(name), lowerName);
}

// "200px" (as the generator writes a whole number) comes back as "200".
std::string WidthFromCss(std::string_view value) {
    if (value.size() > 2 && Lower(value[value.size() - 2]) == 'p' &&
        Lower(value[value.size() - 1]) == 'x') {
        const std::string_view number = value.substr(0, value.size() - 2);
        bool digits = true;
        bool nonZero = false;
        for (const char c : number) {
            digits = digits && c >= '0' && c <= '9';
            nonZero = nonZero || (c >= '1' && c <= '9');
        }
        if (digits && nonZero) {
            return std::string(number);
        }
    }
    return std::string(value);
}

MenuStyle StyleFromAttribute(std::string_view source) {
    MenuStyle style;
    for (const std::string_view declaration : Declarations(source)) {
        const std::size_t colon = declaration.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        const std::string_view name = declaration.substr(0, colon);
        const std::string value = WithoutLineBreaks(Decoded(declaration.substr(colon + 1), true));
        if (PropertyIs(name, "width")) {
            // The generator writes one blank after "width:".
            const std::string_view written =
                !value.empty() && value.front() == ' ' ? std::string_view(value).substr(1) : value;
            style.Width = WidthFromCss(written);
        } else if (PropertyIs(name, "color")) {
            style.Color = value;
        } else if (PropertyIs(name, "background")) {
            style.Background = value;
        } else if (PropertyIs(name, "font-weight")) {
            style.FontWeight = value;
        }
    }
    style.ColorEnabled = !TrimmedHtml(style.Color).empty();
    style.BackgroundEnabled = !TrimmedHtml(style.Background).empty();
    // An empty style attribute is what a tick with no colour writes.
    if (BuildStyleAttribute(style).empty()) {
        style.ColorEnabled = true;
    }
    return style;
}

PageMenu MenuFromSelect(const GumboElement& select) {
    PageMenu result{MenuDefinition{}, 0};
    MenuDefinition& menu = result.Menu;
    menu.MenuName = WithoutLineBreaks(Decoded(SourceValue(select, "name"), true));
    menu.Entries.clear();

    bool hasStyle = false;
    const std::string_view style = SourceValue(select, "style", &hasStyle);
    if (hasStyle) {
        menu.Style = StyleFromAttribute(style);
    }

    // Options in document order, also those inside option groups.
    std::vector<const GumboNode*> pending;
    for (unsigned i = select.children.length; i-- > 0;) {
        pending.push_back(static_cast<const GumboNode*>(select.children.data[i]));
    }
    while (!pending.empty()) {
        const GumboNode* node = pending.back();
        pending.pop_back();
        if (node->type != GUMBO_NODE_ELEMENT) {
            continue;
        }
        const GumboElement& element = node->v.element;
        if (element.tag == GUMBO_TAG_OPTION) {
            MenuEntry entry;
            entry.Item = WithoutLineBreaks(Decoded(OptionSourceText(element), false));
            entry.URL = WithoutLineBreaks(SourceValue(element, "value"));
            menu.Entries.push_back(std::move(entry));
        } else {
            for (unsigned i = element.children.length; i-- > 0;) {
                pending.push_back(static_cast<const GumboNode*>(element.children.data[i]));
            }
        }
    }
    result.OptionCount = menu.Entries.size();
    return result;
}

bool MayHoldSelect(std::string_view page) {
    for (std::size_t at = page.find('<'); at != std::string_view::npos; at = page.find('<', at + 1)) {
        if (SameName(page.substr(at + 1, 6), "select")) {
            return true;
        }
    }
    return false;
}

// Parsing a large page costs far more than reading its menus, and all a
// select element's content depends on is the element's own source: the
// options are the same wherever the element stands. So the page is first
// scanned the way the HTML tokenizer reads it (tags, attribute values,
// comments, and the elements whose content is not markup), and each select
// element's source, up to its end tag, is parsed on its own. Wherever the
// scan meets something that could make the parser read the page another way
// (foreign content, frame sets, plain text, a select that ends without its
// end tag, table or form-control tags inside a select, which end it early),
// it gives up and the whole page is parsed.

bool IsAsciiAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool NameIn(std::string_view name, std::initializer_list<std::string_view> lowerNames) {
    return std::any_of(lowerNames.begin(), lowerNames.end(),
                       [name](std::string_view lowerName) { return SameName(name, lowerName); });
}

constexpr std::size_t kEnd = std::string_view::npos;

// The position just after the ">" that ends the tag whose attributes start
// at `at`, following the tokenizer's attribute states (quotes count only
// where a value starts); kEnd when the page ends inside the tag.
std::size_t TagEnd(std::string_view page, std::size_t at) {
    enum class State { BeforeName, Name, BeforeValue, Unquoted, AfterQuoted };
    State state = State::BeforeName;
    while (at < page.size()) {
        const char c = page[at];
        switch (state) {
        case State::BeforeName:
            if (c == '>') {
                return at + 1;
            }
            if (!IsHtmlBlank(c) && c != '/') {
                state = State::Name;  // "=" here starts a name
            }
            ++at;
            break;
        case State::Name:
            // Also after the name and blanks: "=" still leads to the value,
            // and anything else starts the next name.
            if (c == '>') {
                return at + 1;
            }
            state = c == '/' ? State::BeforeName : c == '=' ? State::BeforeValue : State::Name;
            ++at;
            break;
        case State::BeforeValue:
            if (IsHtmlBlank(c)) {
                ++at;
            } else if (c == '"' || c == '\'') {
                const std::size_t close = page.find(c, at + 1);
                if (close == kEnd) {
                    return kEnd;
                }
                at = close + 1;
                state = State::AfterQuoted;
            } else if (c == '>') {
                return at + 1;
            } else {
                state = State::Unquoted;
                ++at;
            }
            break;
        case State::Unquoted:
            if (c == '>') {
                return at + 1;
            }
            if (IsHtmlBlank(c)) {
                state = State::BeforeName;
            }
            ++at;
            break;
        case State::AfterQuoted:
            if (c == '>') {
                return at + 1;
            }
            // A blank or "/" leads to the next attribute; anything else
            // starts one at once.
            state = IsHtmlBlank(c) || c == '/' ? State::BeforeName : State::Name;
            ++at;
            break;
        }
    }
    return kEnd;
}

// The end of the tag name that starts at `at`.
std::size_t TagNameEnd(std::string_view page, std::size_t at) {
    while (at < page.size() && !IsHtmlBlank(page[at]) && page[at] != '/' && page[at] != '>') {
        ++at;
    }
    return at;
}

// Whether an end tag named `lowerName` starts at `at` ("</name" followed by
// a blank, "/" or ">").
bool EndTagAt(std::string_view page, std::size_t at, std::string_view lowerName) {
    if (page.size() - at < lowerName.size() + 3 || page[at] != '<' || page[at + 1] != '/') {
        return false;
    }
    const char after = page[at + 2 + lowerName.size()];
    return SameName(page.substr(at + 2, lowerName.size()), lowerName) &&
           (IsHtmlBlank(after) || after == '/' || after == '>');
}

// The start of the end tag that closes raw text or escapable raw text
// begun at `at`; kEnd when the page ends first.
std::size_t RawTextEnd(std::string_view page, std::size_t at, std::string_view lowerName) {
    for (at = page.find("</", at); at != kEnd; at = page.find("</", at + 1)) {
        if (EndTagAt(page, at, lowerName)) {
            return at;
        }
    }
    return kEnd;
}

// The same for a script, whose text may hide "</script>" inside "<!--"
// and a nested "<script>".
std::size_t ScriptEnd(std::string_view page, std::size_t at) {
    enum class State { Data, Escaped, DoubleEscaped };
    State state = State::Data;
    int dashes = 0;  // the run of "-" just read, inside an escape
    auto startsTag = [&page](std::size_t from, std::string_view lowerName) {
        if (page.size() - from < lowerName.size() + 2) {
            return false;
        }
        const char after = page[from + 1 + lowerName.size()];
        return SameName(page.substr(from + 1, lowerName.size()), lowerName) &&
               (IsHtmlBlank(after) || after == '/' || after == '>');
    };
    while (at < page.size()) {
        const char c = page[at];
        if (state == State::Data) {
            const std::size_t next = page.find('<', at);
            if (next == kEnd) {
                return kEnd;
            }
            at = next;
            if (page.compare(at, 4, "<!--") == 0) {
                state = State::Escaped;
                dashes = 2;
                at += 4;
            } else if (EndTagAt(page, at, "script")) {
                return at;
            } else {
                ++at;
            }
            continue;
        }
        if (c == '-') {
            ++dashes;
            ++at;
            continue;
        }
        if (c == '>' && dashes >= 2) {
            state = State::Data;
        } else if (c == '<') {
            if (state == State::Escaped && EndTagAt(page, at, "script")) {
                return at;
            }
            if (state == State::Escaped && startsTag(at, "script")) {
                state = State::DoubleEscaped;
                at += 7;
                dashes = 0;
                continue;
            }
            if (state == State::DoubleEscaped && page.compare(at, 2, "</") == 0 &&
                startsTag(at + 1, "script")) {
                state = State::Escaped;
                at += 8;
                dashes = 0;
                continue;
            }
        }
        dashes = 0;
        ++at;
    }
    return kEnd;
}

// The position after the comment that starts at `at` ("<!--"), as the
// tokenizer ends it: "-->", "--!>", or at once by "<!-->" and "<!--->".
std::size_t CommentEnd(std::string_view page, std::size_t at) {
    at += 4;
    if (page.compare(at, 1, ">") == 0) {
        return at + 1;
    }
    if (page.compare(at, 2, "->") == 0) {
        return at + 2;
    }
    for (std::size_t dash = page.find("--", at); dash != kEnd; dash = page.find("--", dash + 1)) {
        std::size_t after = dash + 2;
        while (after < page.size() && page[after] == '-') {
            ++after;
        }
        if (page.compare(after, 1, ">") == 0) {
            return after + 1;
        }
        if (page.compare(after, 2, "!>") == 0) {
            return after + 2;
        }
    }
    return kEnd;
}

struct SelectSource {
    std::string_view Html;  // from "<select" to the end of "</select>"
    bool InTable;           // started inside a table element
};

// The source of every select element, or nothing where the page must be
// parsed whole.
std::optional<std::vector<SelectSource>> SelectSources(std::string_view page) {
    std::vector<SelectSource> sources;
    std::size_t open = kEnd;  // where the select being read starts
    bool openInTable = false;
    // Tables open at this point, as far as their tags tell: a select that
    // stands in a table but outside its cells is moved before the table, so
    // the menus' order need not be the order of their source.
    int tables = 0;
    bool templates = false;  // template content is kept apart from the page
    std::size_t at = 0;
    while ((at = page.find('<', at)) != kEnd) {
        if (at + 1 >= page.size()) {
            break;
        }
        const char c = page[at + 1];
        if (c == '!') {
            if (page.compare(at, 4, "<!--") == 0) {
                at = CommentEnd(page, at);
            } else {
                // A doctype, or text the tokenizer reads as a comment.
                at = page.find('>', at + 2);
                at = at == kEnd ? kEnd : at + 1;
            }
        } else if (c == '?') {
            at = page.find('>', at + 2);
            at = at == kEnd ? kEnd : at + 1;
        } else if (c == '/') {
            if (at + 2 < page.size() && IsAsciiAlpha(page[at + 2])) {
                const std::size_t nameEnd = TagNameEnd(page, at + 2);
                const std::string_view name = page.substr(at + 2, nameEnd - at - 2);
                const std::size_t end = TagEnd(page, nameEnd);
                if (end == kEnd) {
                    break;
                }
                if (open != kEnd) {
                    if (SameName(name, "select")) {
                        sources.push_back({page.substr(open, end - open), openInTable});
                        open = kEnd;
                    } else if (NameIn(name, {"table", "tbody", "tfoot", "thead", "tr", "td", "th",
                                             "caption", "template"})) {
                        return std::nullopt;
                    }
                }
                if (SameName(name, "table") && tables > 0) {
                    --tables;
                }
                at = end;
            } else if (page.compare(at, 3, "</>") == 0) {
                at += 3;
            } else {
                at = page.find('>', at + 2);
                at = at == kEnd ? kEnd : at + 1;
            }
        } else if (IsAsciiAlpha(c)) {
            const std::size_t nameEnd = TagNameEnd(page, at + 1);
            const std::string_view name = page.substr(at + 1, nameEnd - at - 1);
            const std::size_t end = TagEnd(page, nameEnd);
            if (end == kEnd) {
                break;
            }
            // Elements that change how everything after them is read.
            if (NameIn(name, {"svg", "math", "frameset", "plaintext"})) {
                return std::nullopt;
            }
            if (open != kEnd) {
                // Inside a select these end it early, or are not raw text.
                if (NameIn(name, {"select", "input", "keygen", "textarea", "table", "tbody",
                                  "tfoot", "thead", "tr", "td", "th", "caption", "template",
                                  "style", "xmp", "iframe", "noembed", "noframes", "title"})) {
                    return std::nullopt;
                }
            } else if (SameName(name, "select")) {
                open = at;
                openInTable = tables > 0;
            } else if (SameName(name, "table")) {
                ++tables;
            } else if (SameName(name, "template")) {
                templates = true;
            }
            at = end;
            if (SameName(name, "script")) {
                at = ScriptEnd(page, at);
            } else {
                for (const std::string_view raw :
                     {"style", "xmp", "iframe", "noembed", "noframes", "title", "textarea"}) {
                    if (SameName(name, raw)) {
                        at = RawTextEnd(page, at, raw);
                        break;
                    }
                }
            }
        } else {
            ++at;
        }
        if (at == kEnd) {
            break;
        }
    }
    // A select the page leaves open ends where the parser decides.
    if (open != kEnd) {
        return std::nullopt;
    }
    // Where menus may have been moved, only the whole parse knows their order.
    if (sources.size() > 1 &&
        (templates || std::any_of(sources.begin(), sources.end(),
                                  [](const SelectSource& source) { return source.InTable; }))) {
        return std::nullopt;
    }
    return sources;
}

// Parse errors are not recorded: recording copies the stack of open
// elements each time, which on deeply nested pages costs time and memory
// growing with the square of the depth.
GumboOptions ParseOptions() {
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    return options;
}

const GumboOptions kParseOptions = ParseOptions();

// A select element's source parsed on its own, as the content of a body.
GumboOptions FragmentOptions() {
    GumboOptions options = ParseOptions();
    options.fragment_context = GUMBO_TAG_BODY;
    options.fragment_namespace = GUMBO_NAMESPACE_HTML;
    return options;
}

const GumboOptions kFragmentOptions = FragmentOptions();

struct OutputDeleter {
    void operator()(GumboOutput* output) const { gumbo_destroy_output(&kParseOptions, output); }
};

// Every select element of a parse of `html`, in document order.
std::vector<PageMenu> MenusOfParse(std::string_view html, const GumboOptions& options) {
    const std::unique_ptr<GumboOutput, OutputDeleter> output(
        gumbo_parse_with_options(&options, html.data(), html.size()));
    std::vector<PageMenu> menus;
    if (!output) {
        return menus;
    }
    // Walk the tree without recursion: pages may nest deeply.
    std::vector<const GumboNode*> pending{output->document};
    while (!pending.empty()) {
        const GumboNode* node = pending.back();
        pending.pop_back();
        const GumboVector* children = nullptr;
        if (node->type == GUMBO_NODE_DOCUMENT) {
            children = &node->v.document.children;
        } else if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) {
            if (node->v.element.tag == GUMBO_TAG_SELECT &&
                node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML) {
                menus.push_back(MenuFromSelect(node->v.element));
                continue;
            }
            children = &node->v.element.children;
        }
        if (children != nullptr) {
            for (unsigned i = children->length; i-- > 0;) {
                pending.push_back(static_cast<const GumboNode*>(children->data[i]));
            }
        }
    }
    return menus;
}

}  // namespace

std::vector<PageMenu> MenusFromWholePage(std::string_view page) {
    if (!MayHoldSelect(page)) {
        return {};
    }
    return MenusOfParse(page, kParseOptions);
}

std::vector<PageMenu> MenusFromPage(std::string_view page) {
    // Without the bytes of a select start tag there is no select element;
    // such a page needs no parsing at all.
    if (!MayHoldSelect(page)) {
        return {};
    }
    if (const std::optional<std::vector<SelectSource>> sources = SelectSources(page)) {
        std::vector<PageMenu> menus;
        for (const SelectSource& source : *sources) {
            std::vector<PageMenu> found = MenusOfParse(source.Html, kFragmentOptions);
            // The source of one select element holds exactly that element.
            if (found.size() != 1) {
                return MenusOfParse(page, kParseOptions);
            }
            menus.push_back(std::move(found.front()));
        }
        return menus;
    }
    return MenusOfParse(page, kParseOptions);
}

}  // namespace valtrove::core
