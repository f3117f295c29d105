#pragma once
// Puts the head code and the body code into an HTML page the way the
// editor's tag commands followed by Insert Code do: each piece on lines of
// its own, the head code just before the head end tag and the body code
// just inside the body, leaving every other byte of the page as it was.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace valtrove::core {

// The editor's messages for a page without the tag.
inline constexpr std::string_view kClosingHeadTagMissing = "Can not find closing </HEAD> tag>";
inline constexpr std::string_view kBodyTagMissing = "Can not find <BODY> tag";
// The refusal of a frameset page.
inline constexpr std::string_view kFramesetPage =
    "The page is a frameset, which has no body to hold a menu: put the menu into the pages its frames show";

// Raised by InsertCodeIntoPage for a page the code cannot go into.
class CannotInsert : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A page without one of the tags (raised with one of the editor's messages
// above by callers that need the tags written).
class TagNotFound : public CannotInsert {
public:
    using CannotInsert::CannotInsert;
};

// A frameset page (raised with kFramesetPage).
class FramesetPage : public CannotInsert {
public:
    using CannotInsert::CannotInsert;
};

// The page's line break, decided by its first one: "\r\n", "\n" or "\r";
// "\r\n" when the page has none.
std::string_view PageLineBreak(std::string_view page);

// The code split into lines at CR LF, every line (the last one included)
// followed by lineBreak; empty code gives the empty text. With "\r\n" this
// is what the code views put on the clipboard.
std::string CodeLines(std::string_view code, std::string_view lineBreak = "\r\n");

// The three places the editor's tag commands go to.
enum class PageTag {
    HeadStart,  // just after the head start tag
    HeadEnd,    // just before the head end tag
    BodyStart,  // just after the body start tag
};

// Where code goes for a tag: tags are read as the HTML tokenizer reads them
// (whole names in any case, so "<header" is not "<head"; nothing inside
// comments, scripts or attribute values counts), and the first one counts.
// Where the tag stands alone on its line, the point is the start of the
// following line (for the head end tag: of its own line), and code put there
// stands on lines of its own. Where other markup shares the line, the point
// is the tag's edge itself and BreakBefore is set: code put there needs a
// line break before it.
struct InsertPoint {
    std::size_t At = 0;
    bool BreakBefore = false;
    friend bool operator==(const InsertPoint&, const InsertPoint&) = default;
};

// Nothing when the page has no such tag.
std::optional<InsertPoint> FindInsertPoint(std::string_view page, PageTag tag);

// The code as it goes in at a point: CodeLines(code, lineBreak), after one
// lineBreak when breakBefore is set; empty code gives the empty text.
std::string CodeForPoint(std::string_view code, bool breakBefore, std::string_view lineBreak);

// Where an HTML parser ends the head (HeadEnd) or starts the body
// (BodyStart) of the page, for a page that leaves the tag out: the tag's
// point where the parser reads a written tag, else the point just before the
// first thing the parser puts past the head or into the body, by the same
// line rule (the start of its line where only blanks stand before it on the
// line, else the point itself with BreakBefore set). Nothing for HeadStart,
// and nothing for a frameset page's body.
std::optional<InsertPoint> ParsedInsertPoint(std::string_view page, PageTag tag);

// Whether an HTML parser makes the page a frameset, which has no body.
bool IsFramesetPage(std::string_view page);

// The head code at the head end tag's point, then the body code at the body
// start tag's point (searched after the head code went in, as the editor
// does). Where the page leaves a tag out, as the HTML standard allows, the
// point is where a parser ends the head or starts the body
// (ParsedInsertPoint). Inserted lines end with the page's own line break;
// every other byte stays. A frameset page is refused (FramesetPage).
std::string InsertCodeIntoPage(std::string_view page, std::string_view headCode, std::string_view bodyCode);

}  // namespace valtrove::core
