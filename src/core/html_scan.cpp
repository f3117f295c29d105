/*
 * Walks the bytes of an HTML page tag by tag, without building a tree, and finds attribute values
 * inside a tag. NextTag goes from one "<" to the next, passes over comments, doctypes and stray
 * "<" characters, and uses TagEnd to find where a tag closes. For a start tag whose content is
 * plain text, such as a script or a title, it also works out where that content ends, so markup
 * inside is not taken for tags. AttributeValue then reads the span of one found tag again. Results
 * are offsets into `page`, so both calls must get the same text; nothing is kept between calls.
 */
#include "core/html_scan.h"

#include <algorithm>

namespace valtrove::core::html {

bool IsLineBreak(char c) {
    return c == '\r' || c == '\n';
}

// The vertical tab is not among HTML's blanks, which is one difference from isspace; the locale
// plays no part either.
bool IsHtmlBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Only A to Z change, so the bytes of UTF-8 sequences pass through as they are.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::size_t ByteOrderMarkSize(std::string_view page) {
    return page.starts_with("\xEF\xBB\xBF") ? 3 : 0;
}

// Whether `name` is `lowerName` with letters in any case.
bool SameName(std::string_view name, std::string_view lowerName) {
    // The size test comes first because std::equal reads as many characters of `lowerName` as
    // `name` has. Only `name` is folded, so `lowerName` must already be in lower case to match.
    return name.size() == lowerName.size() &&
           std::equal(name.begin(), name.end(), lowerName.begin(), [](char c, char t) { return Lower(c) == t; });
}

static bool IsAsciiAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool NameIn(std::string_view name, std::initializer_list<std::string_view> lowerNames) {
    return std::any_of(lowerNames.begin(), lowerNames.end(),
                       [name](std::string_view lowerName) { return SameName(name, lowerName); });
}

// The position just after the ">" that ends the tag whose attributes start
// at `at`, following the tokenizer's attribute states (quotes count only
// where a value starts); kEnd when the page ends inside the tag.
std::size_t TagEnd(std::string_view page, std::size_t at) {
    // In `<a title="x>y">` the ">" inside the quotes is jumped over, as the quote stands where a
    // value starts. In `<a b"c>` the quote is part of a name and the first ">" ends the tag.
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
                // Only the same kind of quote closes the value, so an apostrophe inside double
                // quotes is plain text. Without a closing quote the page ends inside the tag.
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
            // "/" does not end an unquoted value: `href=/a/b` stays one value up to a blank or
            // ">".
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
static std::size_t TagNameEnd(std::string_view page, std::size_t at) {
    while (at < page.size() && !IsHtmlBlank(page[at]) && page[at] != '/' && page[at] != '>') {
        ++at;
    }
    return at;
}

// Whether an end tag named `lowerName` starts at `at` ("</name" followed by
// a blank, "/" or ">").
static bool EndTagAt(std::string_view page, std::size_t at, std::string_view lowerName) {
    // The 3 stands for "</" and the character after the name, so the read of `after` below stays
    // inside the page. `at` must not be past the end of the page, or the subtraction would wrap.
    if (page.size() - at < lowerName.size() + 3 || page[at] != '<' || page[at + 1] != '/') {
        return false;
    }
    const char after = page[at + 2 + lowerName.size()];
    return SameName(page.substr(at + 2, lowerName.size()), lowerName) &&
           (IsHtmlBlank(after) || after == '/' || after == '>');
}

// The start of the end tag that closes raw text or escapable raw text
// begun at `at`; kEnd when the page ends first.
static std::size_t RawTextEnd(std::string_view page, std::size_t at, std::string_view lowerName) {
    // Other end tags are stepped over, as "</b>" is inside a style. The result is the "<" of the
    // closing tag, so the next scan from there reports that end tag itself.
    for (at = page.find("</", at); at != kEnd; at = page.find("</", at + 1)) {
        if (EndTagAt(page, at, lowerName)) {
            return at;
        }
    }
    return kEnd;
}

// The same for a script, whose text may hide "</script>" inside "<!--"
// and a nested "<script>".
static std::size_t ScriptEnd(std::string_view page, std::size_t at) {
    // In `<!--<script></script>--></script>` the first "</script" only leads from DoubleEscaped
    // back to Escaped, "-->" leads to Data, and the last end tag is the one returned.
    enum class State { Data, Escaped, DoubleEscaped };
    State state = State::Data;
    int dashes = 0;  // the run of "-" just read, inside an escape
    // `from` is the character before the name: "<" for a start tag, "/" for an end tag.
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
                // The dashes of "<!--" count towards the closing run, so "<!-->" returns to Data
                // at once.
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
        // Three or more dashes close as well, and from either escaped state.
        if (c == '>' && dashes >= 2) {
            state = State::Data;
        } else if (c == '<') {
            if (state == State::Escaped && EndTagAt(page, at, "script")) {
                return at;
            }
            if (state == State::Escaped && startsTag(at, "script")) {
                state = State::DoubleEscaped;
                // Steps over "<script" and leaves the next character to the loop. The dashes must
                // be cleared here: in "<!--<script>" the two from "<!--" would otherwise make this
                // ">" end the escape.
                at += 7;
                dashes = 0;
                continue;
            }
            if (state == State::DoubleEscaped && page.compare(at, 2, "</") == 0 && startsTag(at + 1, "script")) {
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
static std::size_t CommentEnd(std::string_view page, std::size_t at) {
    at += 4;
    if (page.compare(at, 1, ">") == 0) {
        return at + 1;
    }
    if (page.compare(at, 2, "->") == 0) {
        return at + 2;
    }
    // The whole run of dashes is skipped before the test, so "--->" ends the comment too. A run
    // followed by anything else is text, and the search goes on.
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

std::optional<Tag> NextTag(std::string_view page, std::size_t at) {
    while ((at = page.find('<', at)) != kEnd) {
        if (at + 1 >= page.size()) {
            return std::nullopt;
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
            // "</" opens an end tag only before a letter. Attributes on it are passed over by
            // TagEnd like those of a start tag.
            if (at + 2 < page.size() && IsAsciiAlpha(page[at + 2])) {
                const std::size_t nameEnd = TagNameEnd(page, at + 2);
                const std::size_t end = TagEnd(page, nameEnd);
                if (end == kEnd) {
                    return std::nullopt;
                }
                return Tag{at, end, end, page.substr(at + 2, nameEnd - at - 2), true};
            }
            if (page.compare(at, 3, "</>") == 0) {
                at += 3;
            } else {
                // Something like "</3>" is read as a comment that runs to the first ">".
                at = page.find('>', at + 2);
                at = at == kEnd ? kEnd : at + 1;
            }
        } else if (IsAsciiAlpha(c)) {
            const std::size_t nameEnd = TagNameEnd(page, at + 1);
            const std::string_view name = page.substr(at + 1, nameEnd - at - 1);
            const std::size_t end = TagEnd(page, nameEnd);
            if (end == kEnd) {
                return std::nullopt;
            }
            // Where the scan should go on, which differs from `end` only for elements with text
            // content. In "<title>a<b></title>" `end` is 7 and `next` is 11, so "<b>" is never
            // reported. It is kEnd when the closing tag is missing, yet the tag itself is still
            // returned.
            std::size_t next = end;
            if (SameName(name, "script")) {
                next = ScriptEnd(page, end);
            } else if (SameName(name, "plaintext")) {
                next = kEnd;  // the rest of the page is text
            } else {
                for (const std::string_view raw :
                     {"style", "xmp", "iframe", "noembed", "noframes", "title", "textarea"}) {
                    if (SameName(name, raw)) {
                        next = RawTextEnd(page, end, raw);
                        break;
                    }
                }
            }
            return Tag{at, end, next, name, false};
        } else {
            // A "<" as in "a < b" is text; moving one byte on keeps the loop going and still finds
            // the tag in "<<b>".
            ++at;
        }
        if (at == kEnd) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Gives the value as a start and an end offset, without its quotes and with character references
// left undecoded. For `<a href="x">` and "href" that is 9 and 10. The first attribute of the name
// wins, and nullopt means there is none. The walk starts one byte for "<" plus the name after
// Start, which fits a start tag.
std::optional<std::pair<std::size_t, std::size_t>> AttributeValue(std::string_view page, const Tag& tag,
                                                                  std::string_view lowerName) {
    std::size_t at = tag.Start + 1 + tag.Name.size();
    const std::size_t end = tag.End;
    while (at < end) {
        while (at < end && (IsHtmlBlank(page[at]) || page[at] == '/')) {
            ++at;
        }
        if (at >= end || page[at] == '>') {
            break;
        }
        const std::size_t nameStart = at;
        // "=" belongs to the name only as its first character, as in TagEnd.
        while (at < end && !IsHtmlBlank(page[at]) && page[at] != '/' && page[at] != '>' &&
               (page[at] != '=' || at == nameStart)) {
            ++at;
        }
        const std::string_view name = page.substr(nameStart, at - nameStart);
        std::size_t after = at;
        while (after < end && IsHtmlBlank(page[after])) {
            ++after;
        }
        // An attribute without "=", such as "disabled", gives an empty range just after its name,
        // so a caller can tell it from a missing one. Otherwise the walk goes on from the end of
        // the name.
        if (after >= end || page[after] != '=') {
            if (SameName(name, lowerName)) {
                return std::make_pair(at, at);
            }
            continue;
        }
        at = after + 1;
        while (at < end && IsHtmlBlank(page[at])) {
            ++at;
        }
        std::size_t first = at;
        std::size_t last = at;
        if (at < end && (page[at] == '"' || page[at] == '\'')) {
            const std::size_t close = page.find(page[at], at + 1);
            first = at + 1;
            // A quote that is missing or lies past the tag is cut to the tag's end, so the range
            // never reaches into the text behind it.
            last = close == std::string_view::npos || close > end ? end : close;
            at = last + 1;
        } else {
            // "/" stays in the value here too, so `<a href=/x/>` gives "/x/".
            while (at < end && !IsHtmlBlank(page[at]) && page[at] != '>') {
                ++at;
            }
            last = at;
        }
        // Names are compared only after the value has been passed, so in `title="href=x"` the text
        // inside the quotes is not taken for an attribute.
        if (SameName(name, lowerName)) {
            return std::make_pair(first, last);
        }
    }
    return std::nullopt;
}

}  // namespace valtrove::core::html
