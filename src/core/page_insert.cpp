#include "core/page_insert.h"

#include <algorithm>

namespace valtrove::core {

namespace {

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The page with text put in at offset `at`.
std::string Inserted(std::string_view page, std::size_t at, std::string_view text) {
    std::string out;
    out.reserve(page.size() + text.size());
    out.append(page.substr(0, at));
    out.append(text);
    out.append(page.substr(at));
    return out;
}

}  // namespace

std::string_view PageLineBreak(std::string_view page) {
    const std::size_t at = page.find_first_of("\r\n");
    if (at == std::string_view::npos) {
        return "\r\n";
    }
    if (page[at] == '\n') {
        return "\n";
    }
    return (at + 1 < page.size() && page[at + 1] == '\n') ? std::string_view("\r\n")
                                                            : std::string_view("\r");
}

std::string CodeLines(std::string_view code, std::string_view lineBreak) {
    std::string out;
    if (code.empty()) {
        return out;
    }
    out.reserve(code.size() + lineBreak.size() * (1 + code.size() / 16));
    for (;;) {
        const std::size_t end = code.find("\r\n");
        out.append(code.substr(0, end));
        out.append(lineBreak);
        if (end == std::string_view::npos) {
            break;
        }
        code.remove_prefix(end + 2);
        if (code.empty()) {
            break;  // a break at the very end does not start a further line
        }
    }
    return out;
}

std::size_t TagLineStart(std::string_view page, std::string_view tag) {
    if (tag.empty() || page.size() < tag.size()) {
        return std::string_view::npos;
    }
    // Candidates are found by the first byte in either case (the tags start
    // with "<", so this is a plain byte search); the rest is compared
    // case-blind.
    const char lower = AsciiLower(tag.front());
    const char firsts[2] = {lower, (lower >= 'a' && lower <= 'z') ? static_cast<char>(lower - 'a' + 'A') : lower};
    const std::string_view candidates(firsts, 2);
    const std::string_view rest = tag.substr(1);
    for (std::size_t at = page.find_first_of(candidates);
         at != std::string_view::npos && page.size() - at >= tag.size();
         at = page.find_first_of(candidates, at + 1)) {
        const bool same = std::equal(rest.begin(), rest.end(), page.begin() + at + 1,
                                     [](char wanted, char got) { return AsciiLower(wanted) == AsciiLower(got); });
        if (same) {
            const std::size_t lastBreak = page.find_last_of("\r\n", at);
            return lastBreak == std::string_view::npos ? 0 : lastBreak + 1;
        }
    }
    return std::string_view::npos;
}

std::string InsertCodeIntoPage(std::string_view page, std::string_view headCode,
                               std::string_view bodyCode) {
    const std::string_view lineBreak = PageLineBreak(page);

    const std::size_t headAt = TagLineStart(page, "</head");
    if (headAt == std::string_view::npos) {
        throw TagNotFound(std::string(kClosingHeadTagMissing));
    }
    const std::string withHead = Inserted(page, headAt, CodeLines(headCode, lineBreak));

    const std::size_t bodyAt = TagLineStart(withHead, "<body");
    if (bodyAt == std::string_view::npos) {
        throw TagNotFound(std::string(kBodyTagMissing));
    }
    return Inserted(withHead, bodyAt, CodeLines(bodyCode, lineBreak));
}

}  // namespace valtrove::core
