#pragma once
// Turns a menu definition into the head script, the select element (with a
// Go button after it when the menu has one) and a preview page. Every line
// break written is CR LF.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/menu_definition.h"
#include "core/menu_script.h"
#include "core/site_address.h"

namespace valtrove::core {

// Where a page stands in its site and how it is written: what the code
// differs in from one page to the next. The default place gives the code
// every page got before pages had places: the entries' addresses as typed,
// the first option chosen, HTML.
struct PagePlace {
    // The folder the page's relative addresses resolve against (the page's
    // own, or its base's), seen from the site root: the entries' relative
    // addresses are rewritten for it (RebasedUrl). None: as typed.
    std::optional<SiteFolder> Folder;
    // The entry that leads to the page itself: its option is chosen instead
    // of the first one, the prompt shown again is this one, and its
    // noscript link carries aria-current="page". None: the first entry,
    // unmarked.
    std::optional<std::size_t> OwnEntry;
    // The page is XHTML, which a browser reads as XML: attributes with values
    // (selected="selected", defer="defer"), handler attributes in lower case
    // (onchange, onclick; XML tells cases apart), "&" in texts written as
    // "&amp;" unless it starts a numeric reference or one of XML's five
    // entities, ">" in texts as "&gt;", "<" in an option's value as "%3C",
    // the inline head script without the comment around its lines, and no
    // noscript list (noscript has no effect in XML and must not be used
    // there).
    bool Xhtml = false;
    // For an XHTML page whose document type names a public DTD, from which
    // browsers know named entities such as "&nbsp;": those typed in texts
    // stay as they are.
    bool NamedEntities = false;

    bool IsDefault() const { return !Folder && !OwnEntry && !Xhtml; }
    friend bool operator==(const PagePlace&, const PagePlace&) = default;
};

// Where a text lands in the select element, which decides the characters
// rewritten so the text cannot end its attribute, become markup or break
// the head script:
//   OptionValue   ' " \ become %27 %22 %5C, & becomes &amp;
//   OptionText    < becomes &lt; (& stays, so typed entities keep working;
//                 option captions and the Go button's caption)
//   AttributeText " < & become &quot; &lt; &amp; (menu name, label, style)
enum class TextPlace { OptionValue, OptionText, AttributeText };

std::size_t EncodedSize(std::string_view text, TextPlace place);
void AppendEncoded(std::string& out, std::string_view text, TextPlace place);
std::string Encoded(std::string_view text, TextPlace place);

// The font weight suggestion that stands for "no font weight".
inline constexpr std::string_view kNoFontWeight = "[none]";

std::string BuildHeadCode();
// The head code `menu` needs; for a menu whose options need no other
// function it equals BuildHeadCode(). A menu whose script is in the script
// file gets BuildScriptTag(kMenuScriptFileName) instead.
std::string BuildHeadCode(const MenuDefinition& menu);
// The same, the script file's tag naming `scriptSrc` (a URL relative to the
// page) when the menu uses the file; for an XHTML page (see PagePlace) with
// `xhtml`.
std::string BuildHeadCode(const MenuDefinition& menu, std::string_view scriptSrc, bool xhtml = false);
// "<script src=\"SRC\" defer></script>", SRC written as attribute text;
// with `xhtml`, defer="defer".
std::string BuildScriptTag(std::string_view scriptSrc, bool xhtml = false);
// The one head code that serves every menu of `menus` in a page: what each
// of them needs, together, each piece once. The inline head script when one
// of them keeps its script in the page (with the function for new windows
// when one of those opens them), then, on a line of its own, the script
// file's tag naming `scriptSrc` when one of them uses the file. With no
// menu, BuildHeadCode(). With `xhtml`, in XHTML's spelling.
std::string BuildPageHeadCode(const std::vector<MenuDefinition>& menus,
                              std::string_view scriptSrc = kMenuScriptFileName, bool xhtml = false);
std::string BuildStyleAttribute(const MenuStyle& style);
// The script a choice runs, as written in the select's onChange or, with a
// Go button, in the button's onClick; showing the prompt again, it chooses
// the option `promptIndex` again.
std::string ChoiceScript(const MenuOptions& options, bool fromButton, std::size_t promptIndex = 0);
// The pieces of the body code, each on its own, in the order they are
// written. In the page the select ends "  </select>"; the Go button (empty
// text for a menu without one) and the noscript list (empty unless the menu
// asks for it) each follow on a line of their own.
//
// With the script file, the select and the button carry no on* and no style
// attribute: the select's data-menu-open (parent, top, self or new), and
// when set data-menu-prompt-again="1", data-menu-width, data-menu-color,
// data-menu-background and data-menu-font-weight (the values the style
// attribute would hold) tell the script what to do, and the button is
// <button type="button" data-menu-go="1">.
//
// The noscript list: "<noscript><ul aria-label=\"LABEL\">" (no aria-label
// without a label), then one line "<li><a href=\"URL\">CAPTION</a></li>" per
// entry whose URL is not blank (the URL as text where the caption is
// blank), then "</ul></noscript>". The href is the URL rewritten as in an
// option's value, with each byte a URL may not hold (blanks, controls,
// < > [ ] ^ ` { | }, a "#" after the first, a "%" that starts no percent
// code) percent-encoded.
std::string BuildSelect(const MenuDefinition& menu);
std::string BuildGoButton(const MenuDefinition& menu);
std::string BuildNoScriptList(const MenuDefinition& menu);
// The select, then the Go button.
std::string BuildSelectElement(const MenuDefinition& menu);
// The select, the Go button and the noscript list.
std::string BuildBodyCode(const MenuDefinition& menu);
// The same for a page at `place`.
std::string BuildBodyCode(const MenuDefinition& menu, const PagePlace& place);
// With the script file, the preview page holds the file's text in an
// inline script instead of naming the file, so it works on its own.
std::string BuildPreviewPage(const MenuDefinition& menu);
// A new HTML5 page holding the menu, to start a page from: doctype, lang,
// charset and title, the head code in its head and the body code inside its
// body, each on lines of their own. Every line ends in CR LF.
std::string BuildHtml5Page(const MenuDefinition& menu);

}  // namespace valtrove::core
