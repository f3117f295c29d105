#pragma once
// Puts the head code and the body code into an HTML page the way the
// editor's tag commands followed by Insert Code do: each piece on lines of
// its own, just before the line that holds the tag, leaving every other
// byte of the page as it was.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace valtrove::core {

// The editor's messages for a page without the tag.
inline constexpr std::string_view kClosingHeadTagMissing = "Can not find closing </HEAD> tag>";
inline constexpr std::string_view kBodyTagMissing = "Can not find <BODY> tag";

// Raised by InsertCodeIntoPage with one of the messages above.
class TagNotFound : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The page's line break, decided by its first one: "\r\n", "\n" or "\r";
// "\r\n" when the page has none.
std::string_view PageLineBreak(std::string_view page);

// The code split into lines at CR LF, every line (the last one included)
// followed by lineBreak; empty code gives the empty text. With "\r\n" this
// is what the code views put on the clipboard.
std::string CodeLines(std::string_view code, std::string_view lineBreak = "\r\n");

// Where the line that holds the first match of tag begins: the match is
// found ignoring the case of ASCII letters, anywhere in a line ("<head"
// also matches "<header"); a line ends at CR LF, a lone CR or a lone LF.
// npos when the page has no match.
std::size_t TagLineStart(std::string_view page, std::string_view tag);

// The head code on lines of its own before the line that holds the first
// "</head", then the body code on lines of its own before the line that
// holds the first "<body" (searched after the head code went in, as the
// editor does). Inserted lines end with the page's own line break.
std::string InsertCodeIntoPage(std::string_view page, std::string_view headCode,
                               std::string_view bodyCode);

}  // namespace valtrove::core
