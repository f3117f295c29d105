#pragma once
// Reads drop-down menus back from an HTML page: every select element with
// its name, its options and the style properties this program writes.
//
// Texts are taken as the page's source writes them, so entities and
// percent codes stay as written. Only what the code generator rewrites comes
// back as the character typed: &lt; in an option's text, &quot; and &lt; in
// the name and the style values, and a width of a whole number of pixels
// ("200px") as the number. Writing an imported menu again therefore gives
// the bytes it was read from (a style value ends at its ";", as a browser
// reads it, so one holding ";" comes back cut). Line breaks, which a menu
// text cannot hold, are dropped at the ends of a text and become one space
// inside it. An option without a value attribute gets an empty URL.
//
// The options come back from every form the generator writes: the label
// (aria-label); inline code (where the handler of the select or of the Go
// button right after it opens, and whether it shows the prompt again); the
// script file's form (a select with data-menu-open: the target, the prompt
// and the style from its data- attributes, and a Go button right after it
// that carries data-menu-go); and the noscript list (a noscript element
// right after the menu, after its Go button when it has one). The handler
// that shows the prompt again may choose any option again (the page's own
// entry).

#include <cstddef>
#include <string_view>
#include <vector>

#include "core/menu_definition.h"

namespace valtrove::core {

struct PageMenu {
    MenuDefinition Menu;      // name, entries (option text and value) and style
    std::size_t OptionCount;  // the number of options, as shown when choosing
    // What the generator writes differently from page to page, as read: the
    // option chosen (the first with a selected attribute; 0 without one),
    // whether a link of the noscript list carries aria-current, and whether
    // that option's selected attribute has a value, as XHTML writes it.
    std::size_t ChosenOption = 0;
    bool MarksCurrent = false;
    bool XhtmlSpelling = false;
};

// Every select element of the page, in page order; empty when it has none.
std::vector<PageMenu> MenusFromPage(std::string_view page);

// The same, always by parsing the whole page. MenusFromPage parses only the
// select elements' own source where the page allows it, and must give what
// this gives.
std::vector<PageMenu> MenusFromWholePage(std::string_view page);

}  // namespace valtrove::core
