#include "core/page_import.h"

#include <gumbo.h>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <memory>
#include <string>
#include <utility>

#include "core/code_generator.h"
#include "core/html_scan.h"

namespace valtrove::core {

namespace {

using html::IsHtmlBlank;
using html::IsLineBreak;
using html::kEnd;
using html::Lower;
using html::NameIn;
using html::SameName;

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

// Which entity references the generator writes in a place: &amp; in
// attribute values; &lt; in texts; &lt; and &quot; besides in the name,
// the label and the style values.
enum class Written { Value, Text, Attribute };

// Replaces the entity references the generator writes for a place with the
// characters they stand for; every other entity stays as written.
std::string Decoded(std::string_view text, Written place) {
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
        if (place != Written::Value && rest.substr(0, 4) == "&lt;") {
            out += '<';
            at = amp + 4;
        } else if (place == Written::Attribute && rest.substr(0, 6) == "&quot;") {
            out += '"';
            at = amp + 6;
        } else if (place != Written::Text && rest.substr(0, 5) == "&amp;") {
            out += '&';
            at = amp + 5;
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
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return value;
}

// The source text of an element: its text children as written, without
// the markup the parser passed over inside it ("Fish <b>Chips</b>" is
// "Fish Chips").
std::string SourceText(const GumboElement& element) {
    std::string source;
    for (unsigned i = 0; i < element.children.length; ++i) {
        const auto* child = static_cast<const GumboNode*>(element.children.data[i]);
        if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE || child->type == GUMBO_NODE_CDATA) {
            source.append(child->v.text.original_text.data, child->v.text.original_text.length);
        }
    }
    std::optional<html::Tag> tag = html::NextTag(source, 0);
    if (!tag) {
        return source;
    }
    std::string text;
    std::size_t at = 0;
    for (; tag; tag = html::NextTag(source, at)) {
        text.append(source, at, tag->Start - at);
        at = tag->End;
    }
    text.append(source, at);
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
                // "&amp;" is how a typed "&" is written: a name and ";"
                // right after it are a typed entity too.
                entity = style.substr(entity, at + 1 - entity) == "&amp;" ? at : std::string_view::npos;
                continue;
            }
            out.push_back(style.substr(start, at - start));
            start = at + 1;
            entity = std::string_view::npos;
        } else if (entity != std::string_view::npos &&
                   !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '#')) {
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
    if (value.size() > 2 && Lower(value[value.size() - 2]) == 'p' && Lower(value[value.size() - 1]) == 'x') {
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
        const std::string value = WithoutLineBreaks(Decoded(declaration.substr(colon + 1), Written::Attribute));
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

// The option a handler that shows the prompt again chooses: the number it
// ends with after "selectedIndex=".
std::size_t PromptIndexOf(std::string_view script) {
    constexpr std::string_view kIndex = "selectedIndex=";
    const std::size_t at = script.rfind(kIndex);
    if (at == std::string_view::npos) {
        return 0;
    }
    std::size_t index = 0;
    for (const char c : script.substr(at + kIndex.size())) {
        if (c < '0' || c > '9' || index > 1'000'000'000) {
            return 0;
        }
        index = index * 10 + static_cast<std::size_t>(c - '0');
    }
    return index;
}

// The options whose script the generator writes as `script`, if any.
std::optional<MenuOptions> OptionsOfScript(std::string_view script, bool fromButton) {
    const std::size_t promptIndex = PromptIndexOf(script);
    for (const OpenIn target : {OpenIn::Parent, OpenIn::Top, OpenIn::Self, OpenIn::NewWindow}) {
        for (const bool again : {false, true}) {
            MenuOptions options;
            options.Target = target;
            options.ShowPromptAgain = again;
            if (ChoiceScript(options, fromButton, promptIndex) == script) {
                return options;
            }
        }
    }
    return std::nullopt;
}

// Whether a link inside the element carries aria-current.
bool MarksCurrentLink(const GumboNode& node) {
    std::vector<const GumboNode*> pending{&node};
    while (!pending.empty()) {
        const GumboNode* child = pending.back();
        pending.pop_back();
        if (child->type != GUMBO_NODE_ELEMENT) {
            continue;
        }
        const GumboElement& element = child->v.element;
        if (element.tag == GUMBO_TAG_A && gumbo_get_attribute(&element.attributes, "aria-current") != nullptr) {
            return true;
        }
        for (unsigned i = 0; i < element.children.length; ++i) {
            pending.push_back(static_cast<const GumboNode*>(element.children.data[i]));
        }
    }
    return false;
}

// The element of `tag` right after `node` beside it, with only blanks
// between: where the generator writes the Go button after a select and the
// noscript list after the menu.
const GumboNode* ElementAfter(const GumboNode& node, GumboTag tag) {
    const GumboNode* parent = node.parent;
    if (parent == nullptr || (parent->type != GUMBO_NODE_ELEMENT && parent->type != GUMBO_NODE_TEMPLATE)) {
        return nullptr;
    }
    const GumboVector& siblings = parent->v.element.children;
    for (unsigned i = static_cast<unsigned>(node.index_within_parent) + 1; i < siblings.length; ++i) {
        const auto* next = static_cast<const GumboNode*>(siblings.data[i]);
        if (next->type == GUMBO_NODE_WHITESPACE) {
            continue;
        }
        return next->type == GUMBO_NODE_ELEMENT && next->v.element.tag == tag ? next : nullptr;
    }
    return nullptr;
}

// The data- attributes the script file reads, in the order the generator
// writes them after data-menu-open.
constexpr const char* kDataOpen = "data-menu-open";
constexpr const char* kDataPromptAgain = "data-menu-prompt-again";
constexpr const char* kDataGo = "data-menu-go";

std::optional<OpenIn> TargetOfName(std::string_view name) {
    for (const auto& [written, target] : {std::pair{"parent", OpenIn::Parent}, std::pair{"top", OpenIn::Top},
                                          std::pair{"self", OpenIn::Self}, std::pair{"new", OpenIn::NewWindow}}) {
        if (name == written) {
            return target;
        }
    }
    return std::nullopt;
}

// The style the script file applies from the select's data- attributes.
MenuStyle StyleFromData(const GumboElement& select) {
    MenuStyle style;
    const auto value = [&select](const char* name, bool& present) {
        return WithoutLineBreaks(Decoded(SourceValue(select, name, &present), Written::Attribute));
    };
    bool present = false;
    if (std::string width = value("data-menu-width", present); present) {
        style.Width = WidthFromCss(width);
    }
    if (std::string color = value("data-menu-color", present); present) {
        style.ColorEnabled = true;
        style.Color = std::move(color);
    }
    if (std::string background = value("data-menu-background", present); present) {
        style.BackgroundEnabled = true;
        style.Background = std::move(background);
    }
    if (std::string weight = value("data-menu-font-weight", present); present) {
        style.FontWeight = std::move(weight);
    }
    return style;
}

PageMenu MenuFromSelect(const GumboNode& node) {
    const GumboElement& select = node.v.element;
    PageMenu result{MenuDefinition{}, 0};
    MenuDefinition& menu = result.Menu;
    menu.MenuName = WithoutLineBreaks(Decoded(SourceValue(select, "name"), Written::Attribute));
    menu.Entries.clear();

    bool hasStyle = false;
    const std::string_view style = SourceValue(select, "style", &hasStyle);
    if (hasStyle) {
        menu.Style = StyleFromAttribute(style);
    }

    // The options read back from the code this program writes.
    menu.Options.Label = WithoutLineBreaks(Decoded(SourceValue(select, "aria-label"), Written::Attribute));
    // What the menu's code ends with: the select, or the Go button after it.
    const GumboNode* last = &node;
    bool inScriptFile = false;
    const std::string_view open = SourceValue(select, kDataOpen, &inScriptFile);
    bool hasChange = false;
    const std::string_view change = SourceValue(select, "onchange", &hasChange);
    if (inScriptFile) {
        // The script file's form: the settings ride on data- attributes.
        menu.Options.Script = ScriptStyle::SeparateFile;
        menu.Options.Target = TargetOfName(open).value_or(OpenIn::Parent);
        menu.Options.ShowPromptAgain = SourceValue(select, kDataPromptAgain) == "1";
        menu.Style = StyleFromData(select);
        if (const GumboNode* button = ElementAfter(node, GUMBO_TAG_BUTTON);
            button != nullptr && gumbo_get_attribute(&button->v.element.attributes, kDataGo) != nullptr) {
            menu.Options.GoButtonText = WithoutLineBreaks(Decoded(SourceText(button->v.element), Written::Text));
            last = button;
        }
    } else if (hasChange) {
        if (const std::optional<MenuOptions> options = OptionsOfScript(Decoded(change, Written::Attribute), false)) {
            menu.Options.Target = options->Target;
            menu.Options.ShowPromptAgain = options->ShowPromptAgain;
        }
    } else if (const GumboNode* button = ElementAfter(node, GUMBO_TAG_BUTTON)) {
        const std::string click = Decoded(SourceValue(button->v.element, "onclick"), Written::Attribute);
        if (const std::optional<MenuOptions> options = OptionsOfScript(click, true)) {
            menu.Options.Target = options->Target;
            menu.Options.ShowPromptAgain = options->ShowPromptAgain;
            menu.Options.GoButtonText = WithoutLineBreaks(Decoded(SourceText(button->v.element), Written::Text));
            last = button;
        }
    }
    // The links for visitors without script follow the menu; their content
    // is the entries'.
    const GumboNode* const links = ElementAfter(*last, GUMBO_TAG_NOSCRIPT);
    menu.Options.NoScriptLinks = links != nullptr;
    result.MarksCurrent = links != nullptr && MarksCurrentLink(*links);

    // Options in document order, also those inside option groups.
    bool chosen = false;
    std::vector<const GumboNode*> pending;
    for (unsigned i = select.children.length; i-- > 0;) {
        pending.push_back(static_cast<const GumboNode*>(select.children.data[i]));
    }
    while (!pending.empty()) {
        const GumboNode* child = pending.back();
        pending.pop_back();
        if (child->type != GUMBO_NODE_ELEMENT) {
            continue;
        }
        const GumboElement& element = child->v.element;
        if (element.tag == GUMBO_TAG_OPTION) {
            MenuEntry entry;
            entry.Item = WithoutLineBreaks(Decoded(SourceText(element), Written::Text));
            entry.URL = WithoutLineBreaks(Decoded(SourceValue(element, "value"), Written::Value));
            if (const GumboAttribute* selected = gumbo_get_attribute(&element.attributes, "selected");
                selected != nullptr && !chosen) {
                chosen = true;
                result.ChosenOption = menu.Entries.size();
                // A value in quotes; the bare attribute's source has none.
                const std::string_view source(selected->original_value.data, selected->original_value.length);
                result.XhtmlSpelling = !source.empty() && (source.front() == '"' || source.front() == '\'');
            }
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

struct SelectSource {
    std::string_view Html;  // from "<select" to the end of "</select>", or of a Go button after it
    bool InTable;           // started inside a table element
};

// `at` moved past blanks and NUL characters, which the parser drops in a
// body: what follows there is the next thing beside what ends at `at`.
std::size_t PastBlanks(std::string_view page, std::size_t at) {
    while (at < page.size() && (IsHtmlBlank(page[at]) || page[at] == '\0')) {
        ++at;
    }
    return at;
}

// Whether something that starts like a tag named `name` ("<button") comes at
// `at`, after blanks and other tags only. The parser drops some tags (a stray
// end tag, a second head) and closes elements at others, so whether such an
// element is then the next one beside a select only the whole parse tells.
bool FollowsPastTags(std::string_view page, std::size_t at, std::string_view name) {
    for (;;) {
        at = PastBlanks(page, at);
        if (page.size() - at <= name.size() || page[at] != '<') {
            return false;
        }
        if (SameName(page.substr(at + 1, name.size()), name)) {
            return true;
        }
        const std::optional<html::Tag> tag = html::NextTag(page, at);
        if (!tag || tag->Start != at || tag->Next == kEnd) {
            return false;  // a comment or text: the parser keeps it between
        }
        at = tag->Next;
    }
}

// Where the button the generator writes after a select ends, when one
// follows `at` (blanks between): kEnd when none does, and nothing when a
// button follows in another form, which only the whole parse reads alike.
std::optional<std::size_t> GoButtonEnd(std::string_view page, std::size_t at) {
    at = PastBlanks(page, at);
    const std::optional<html::Tag> button = html::NextTag(page, at);
    if (!button || button->Start != at || button->IsEnd || !SameName(button->Name, "button")) {
        // Anything else that starts with "<button", or a button after other
        // tags, is read by the parse.
        if (FollowsPastTags(page, at, "button")) {
            return std::nullopt;
        }
        return kEnd;
    }
    const std::optional<html::Tag> close = html::NextTag(page, button->End);
    if (!close || !close->IsEnd || !SameName(close->Name, "button") || page.find('<', button->End) != close->Start) {
        return std::nullopt;
    }
    return close->End;
}

// Where the noscript list the generator writes after a menu ends, when one
// follows `at` (blanks between): kEnd when none does, and nothing when a
// noscript follows that holds anything but a list of links, or when a link
// inside it could make the parser move the noscript away from the menu (an
// earlier link may still be open: `linkOpen`). Only the whole parse reads
// those alike.
std::optional<std::size_t> NoScriptEnd(std::string_view page, std::size_t at, bool linkOpen) {
    at = PastBlanks(page, at);
    const std::optional<html::Tag> noscript = html::NextTag(page, at);
    if (!noscript || noscript->Start != at || noscript->IsEnd || !SameName(noscript->Name, "noscript")) {
        if (FollowsPastTags(page, at, "noscript")) {
            return std::nullopt;
        }
        return kEnd;
    }
    // The elements open inside it: ul, then li, then a, as the generator
    // writes them.
    static constexpr std::string_view kNesting[] = {"ul", "li", "a"};
    std::size_t depth = 0;
    for (std::optional<html::Tag> tag = html::NextTag(page, noscript->Next); tag;
         tag = html::NextTag(page, tag->Next)) {
        if (tag->IsEnd && depth == 0 && SameName(tag->Name, "noscript")) {
            return tag->End;
        }
        if (tag->IsEnd) {
            if (depth == 0 || !SameName(tag->Name, kNesting[depth - 1])) {
                return std::nullopt;
            }
            --depth;
        } else if (depth == std::size(kNesting) || !SameName(tag->Name, kNesting[depth]) || (depth == 2 && linkOpen)) {
            return std::nullopt;
        } else {
            ++depth;
        }
    }
    return std::nullopt;
}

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
    // Whether a link may still be open where the parser is: then a link
    // start tag makes it move what the link holds. A link end tag closes it,
    // unless so many elements were opened inside it that the parser may give
    // up on moving them all; then it is taken as open for good.
    bool linkOpen = false;
    int openedInLink = 0;
    constexpr int kMostOpenedInLink = 2;
    // Whether a button may still be open: then a button start tag closes
    // it, with a select inside it, and the Go button lands outside. Its end
    // tag closes it unless an element it cannot reach past was opened since.
    bool buttonOpen = false;
    bool buttonOutOfReach = false;
    for (std::optional<html::Tag> tag = html::NextTag(page, 0); tag; tag = html::NextTag(page, tag->Next)) {
        const std::string_view name = tag->Name;
        if (open == kEnd && SameName(name, "a")) {
            if (!tag->IsEnd) {
                linkOpen = true;
                openedInLink = 0;
            } else if (openedInLink <= kMostOpenedInLink) {
                linkOpen = false;
            }
        } else if (linkOpen && !tag->IsEnd) {
            ++openedInLink;
        }
        if (open == kEnd && SameName(name, "button")) {
            if (!tag->IsEnd) {
                buttonOpen = true;
                buttonOutOfReach = false;
            } else if (!buttonOutOfReach) {
                buttonOpen = false;
            }
        } else if (buttonOpen && !tag->IsEnd &&
                   NameIn(name, {"applet", "caption", "html", "table", "td", "th", "marquee", "object", "template"})) {
            buttonOutOfReach = true;
        }
        if (tag->IsEnd) {
            if (open != kEnd) {
                if (SameName(name, "select")) {
                    // A Go button and a noscript list written right after the
                    // select are read with it.
                    const std::optional<std::size_t> buttonEnd = GoButtonEnd(page, tag->End);
                    if (!buttonEnd || (*buttonEnd != kEnd && (openInTable || buttonOpen))) {
                        return std::nullopt;
                    }
                    std::size_t end = *buttonEnd != kEnd ? *buttonEnd : tag->End;
                    const std::optional<std::size_t> listEnd = NoScriptEnd(page, end, linkOpen);
                    if (!listEnd || (*listEnd != kEnd && openInTable)) {
                        return std::nullopt;
                    }
                    end = *listEnd != kEnd ? *listEnd : end;
                    sources.push_back({page.substr(open, end - open), openInTable});
                    open = kEnd;
                    tag->Next = end;
                } else if (NameIn(name,
                                  {"table", "tbody", "tfoot", "thead", "tr", "td", "th", "caption", "template"})) {
                    return std::nullopt;
                }
            }
            if (SameName(name, "table") && tables > 0) {
                --tables;
            }
            continue;
        }
        // Elements that change how everything after them is read.
        if (NameIn(name, {"svg", "math", "frameset", "plaintext"})) {
            return std::nullopt;
        }
        if (open != kEnd) {
            // Inside a select these end it early, or are not raw text.
            if (NameIn(name, {"select", "input", "keygen", "textarea", "table", "tbody", "tfoot", "thead", "tr", "td",
                              "th", "caption", "template", "style", "xmp", "iframe", "noembed", "noframes", "title"})) {
                return std::nullopt;
            }
        } else if (SameName(name, "select")) {
            open = tag->Start;
            openInTable = tables > 0;
        } else if (SameName(name, "table")) {
            ++tables;
        } else if (SameName(name, "template")) {
            templates = true;
        }
    }
    // A select the page leaves open ends where the parser decides.
    if (open != kEnd) {
        return std::nullopt;
    }
    // Where menus may have been moved, only the whole parse knows their order.
    if (sources.size() > 1 && (templates || std::any_of(sources.begin(), sources.end(),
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
            if (node->v.element.tag == GUMBO_TAG_SELECT && node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML) {
                menus.push_back(MenuFromSelect(*node));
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
