#include "core/page_insert.h"

#include <gumbo.h>

#include <algorithm>
#include <memory>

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

bool IsLineBlank(char c) {
    return c == ' ' || c == '\t';
}

// The point for code that goes just before the markup at `at`: the start of
// its line where only blanks precede it there, else `at` itself after a
// line break.
InsertPoint PointBefore(std::string_view page, std::size_t at) {
    std::size_t lineStart = at;
    while (lineStart > 0 && IsLineBlank(page[lineStart - 1])) {
        --lineStart;
    }
    if (lineStart == 0 || html::IsLineBreak(page[lineStart - 1])) {
        return InsertPoint{lineStart, false};
    }
    return InsertPoint{at, true};
}

// The point for code that goes just after a tag ending at `tagEnd`: the
// start of the next line where only blanks follow the tag on its line, else
// `tagEnd` itself after a line break.
InsertPoint PointAfter(std::string_view page, std::size_t tagEnd) {
    std::size_t after = tagEnd;
    while (after < page.size() && IsLineBlank(page[after])) {
        ++after;
    }
    if (after < page.size() && html::IsLineBreak(page[after])) {
        after += page.compare(after, 2, "\r\n") == 0 ? 2 : 1;
        return InsertPoint{after, false};
    }
    return InsertPoint{tagEnd, true};
}

// Parse errors are not recorded (recording costs time on deep pages).
GumboOptions ParseOptions() {
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    return options;
}

const GumboOptions kParseOptions = ParseOptions();

struct OutputDeleter {
    void operator()(GumboOutput* output) const { gumbo_destroy_output(&kParseOptions, output); }
};

// The child of the html element with the tag, or null.
const GumboNode* RootChild(const GumboOutput* output, GumboTag tag) {
    if (output == nullptr || output->root == nullptr || output->root->type != GUMBO_NODE_ELEMENT) {
        return nullptr;
    }
    const GumboVector& children = output->root->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        const auto* child = static_cast<const GumboNode*>(children.data[i]);
        if (child->type == GUMBO_NODE_ELEMENT && child->v.element.tag == tag) {
            return child;
        }
    }
    return nullptr;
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
    return (at + 1 < page.size() && page[at + 1] == '\n') ? std::string_view("\r\n") : std::string_view("\r");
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
    return wantEnd ? PointBefore(page, tag->Start) : PointAfter(page, tag->End);
}

std::optional<InsertPoint> ParsedInsertPoint(std::string_view page, PageTag which) {
    if (which == PageTag::HeadStart) {
        return std::nullopt;
    }
    // The parser reads the page after its byte order mark, as a browser does.
    const std::size_t mark = html::ByteOrderMarkSize(page);
    const std::unique_ptr<GumboOutput, OutputDeleter> output(
        gumbo_parse_with_options(&kParseOptions, page.data() + mark, page.size() - mark));
    const GumboNode* const element =
        RootChild(output.get(), which == PageTag::HeadEnd ? GUMBO_TAG_HEAD : GUMBO_TAG_BODY);
    if (element == nullptr) {
        return std::nullopt;
    }
    const GumboElement& parsed = element->v.element;
    if (which == PageTag::HeadEnd) {
        return PointBefore(page, std::min<std::size_t>(mark + parsed.end_pos.offset, page.size()));
    }
    const std::size_t start = std::min<std::size_t>(mark + parsed.start_pos.offset, page.size());
    if (parsed.original_tag.length > 0) {
        return PointAfter(page, std::min(start + parsed.original_tag.length, page.size()));
    }
    return PointBefore(page, start);
}

bool IsFramesetPage(std::string_view page) {
    // Only a frameset tag before any body tag can make one; the parser
    // decides the rest.
    for (std::optional<html::Tag> tag = html::NextTag(page, 0); tag; tag = html::NextTag(page, tag->Next)) {
        if (tag->IsEnd) {
            continue;
        }
        if (html::SameName(tag->Name, "body")) {
            return false;
        }
        if (html::SameName(tag->Name, "frameset")) {
            const std::size_t mark = html::ByteOrderMarkSize(page);
            const std::unique_ptr<GumboOutput, OutputDeleter> output(
                gumbo_parse_with_options(&kParseOptions, page.data() + mark, page.size() - mark));
            return RootChild(output.get(), GUMBO_TAG_FRAMESET) != nullptr;
        }
    }
    return false;
}

std::string CodeForPoint(std::string_view code, bool breakBefore, std::string_view lineBreak) {
    std::string lines = CodeLines(code, lineBreak);
    if (breakBefore && !lines.empty()) {
        lines.insert(0, lineBreak);
    }
    return lines;
}

std::string InsertCodeIntoPage(std::string_view page, std::string_view headCode, std::string_view bodyCode) {
    if (IsFramesetPage(page)) {
        throw FramesetPage(std::string(kFramesetPage));
    }
    const std::string_view lineBreak = PageLineBreak(page);
    std::optional<InsertPoint> head = FindInsertPoint(page, PageTag::HeadEnd);
    if (!head) {
        head = ParsedInsertPoint(page, PageTag::HeadEnd);
    }
    if (!head) {
        throw TagNotFound(std::string(kClosingHeadTagMissing));
    }
    const std::string headLines = CodeForPoint(headCode, head->BreakBefore, lineBreak);
    const std::string withHead = Inserted(page, head->At, headLines);

    std::optional<InsertPoint> body = FindInsertPoint(withHead, PageTag::BodyStart);
    if (!body) {
        // Where the parser starts the body, but never inside the head code
        // (which ends with a line break).
        const std::size_t headEnd = head->At + headLines.size();
        body = ParsedInsertPoint(withHead, PageTag::BodyStart);
        if (body && body->At < headEnd) {
            body = InsertPoint{headEnd, false};
        }
    }
    if (!body) {
        throw TagNotFound(std::string(kBodyTagMissing));
    }
    return Inserted(withHead, body->At, CodeForPoint(bodyCode, body->BreakBefore, lineBreak));
}

}  // namespace valtrove::core
