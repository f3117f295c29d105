#pragma once
// Reads an HTML page's tags the way the HTML tokenizer does: attribute
// values, comments, doctypes and the text of script, style and the other
// raw-text elements never yield a tag. The page importer and the placement
// of inserted code walk pages with it.

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>

namespace valtrove::core::html {

inline constexpr std::size_t kEnd = std::string_view::npos;

bool IsLineBreak(char c);
bool IsHtmlBlank(char c);  // space, tab, LF, CR, FF
char Lower(char c);        // ASCII letters only
// Whether `name` is `lowerName` with letters in any case.
bool SameName(std::string_view name, std::string_view lowerName);
bool NameIn(std::string_view name, std::initializer_list<std::string_view> lowerNames);

// The length of the UTF-8 byte order mark the page starts with (3), else 0.
// Browsers drop it before parsing; a parser fed the page would read it as
// text that starts the body.
std::size_t ByteOrderMarkSize(std::string_view page);

// The position just after the ">" that ends the tag whose attributes start
// at `at`; kEnd when the page ends inside the tag.
std::size_t TagEnd(std::string_view page, std::size_t at);

struct Tag {
    std::size_t Start;      // the "<"
    std::size_t End;        // just after the ">"
    std::size_t Next;       // where reading goes on: after the text of a raw-text element
    std::string_view Name;  // as written
    bool IsEnd;             // "</name"
};

// The first start or end tag at or after `at`, or nothing when the page
// holds none (or ends inside one).
std::optional<Tag> NextTag(std::string_view page, std::size_t at);

// Where the value of the start tag's attribute `lowerName` stands in the
// page, as [first, last) offsets without its quotes; the tag's attributes
// are read as the tokenizer reads them. Nothing when the tag does not have
// it (an attribute without a value has an empty one).
std::optional<std::pair<std::size_t, std::size_t>> AttributeValue(std::string_view page, const Tag& tag,
                                                                  std::string_view lowerName);

}  // namespace valtrove::core::html
