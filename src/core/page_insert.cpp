#include "core/page_insert.h"

#include "core/html_scan.h"

namespace valtrove::core {

namespace {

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

std::optional<InsertPoint> FindInsertPoint(std::string_view page, PageTag which) {
    const bool wantEnd = which == PageTag::HeadEnd;
    const std::string_view name = which == PageTag::BodyStart ? "body" : "head";
    std::optional<html::Tag> tag = html::NextTag(page, 0);
    while (tag && !(tag->IsEnd == wantEnd && html::SameName(tag->Name, name))) {
        tag = html::NextTag(page, tag->Next);
    }
    if (!tag) {
        return std::nullopt;
    }
    const auto isLineBlank = [](char c) { return c == ' ' || c == '\t'; };
    if (wantEnd) {
        std::size_t lineStart = tag->Start;
        while (lineStart > 0 && isLineBlank(page[lineStart - 1])) {
            --lineStart;
        }
        if (lineStart == 0 || html::IsLineBreak(page[lineStart - 1])) {
            return InsertPoint{lineStart, false};
        }
        return InsertPoint{tag->Start, true};
    }
    std::size_t after = tag->End;
    while (after < page.size() && isLineBlank(page[after])) {
        ++after;
    }
    if (after < page.size() && html::IsLineBreak(page[after])) {
        after += page.compare(after, 2, "\r\n") == 0 ? 2 : 1;
        return InsertPoint{after, false};
    }
    return InsertPoint{tag->End, true};
}

std::string CodeForPoint(std::string_view code, bool breakBefore, std::string_view lineBreak) {
    std::string lines = CodeLines(code, lineBreak);
    if (breakBefore && !lines.empty()) {
        lines.insert(0, lineBreak);
    }
    return lines;
}

std::string InsertCodeIntoPage(std::string_view page, std::string_view headCode,
                               std::string_view bodyCode) {
    const std::string_view lineBreak = PageLineBreak(page);

    const std::optional<InsertPoint> head = FindInsertPoint(page, PageTag::HeadEnd);
    if (!head) {
        throw TagNotFound(std::string(kClosingHeadTagMissing));
    }
    const std::string withHead =
        Inserted(page, head->At, CodeForPoint(headCode, head->BreakBefore, lineBreak));

    const std::optional<InsertPoint> body = FindInsertPoint(withHead, PageTag::BodyStart);
    if (!body) {
        throw TagNotFound(std::string(kBodyTagMissing));
    }
    return Inserted(withHead, body->At, CodeForPoint(bodyCode, body->BreakBefore, lineBreak));
}

}  // namespace valtrove::core
