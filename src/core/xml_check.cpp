/*
 * Passes over an XML text once for forbidden characters and once for its structure, and answers
 * with the first problem met, as a line number and a phrase, or with an empty string. One shared
 * position moves through the text: a parsing step starts there and leaves it behind what it
 * accepted, or records the problem and returns false, which its callers hand straight up. Open
 * elements are kept on a stack of names rather than by recursion, so deep nesting uses no call
 * stack. The document type is read only to find its end and whether it may define entities.
 */
#include "core/xml_check.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace valtrove::core {

namespace {

// The form feed, a blank in HTML, is not one in XML; CheckCharacters refuses it.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Bytes from 0x80 up count as letters without being decoded, so names work in UTF-8 and in
// single-byte encodings alike. XML's finer rules on which of those characters a name may hold are
// not applied.
bool IsNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' ||
           static_cast<unsigned char>(c) >= 0x80;
}

bool IsNameChar(char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Applied to the numbers of character references; the bytes of the text itself go through
// CheckCharacters.
bool IsXmlChar(std::uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// "<name>" ("</name>" for an end tag), for messages.
std::string TagText(std::string_view name, bool end = false) {
    std::string text(end ? "</" : "<");
    text.append(name);
    text += '>';
    return text;
}

// At least four digits: 0xB becomes U+000B. The largest number passed in is 0x110000, whose nine
// bytes with the terminator fit the buffer.
std::string CharacterName(std::uint32_t c) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    return name;
}

// Holds a view, so the text must outlive the object. The flags are not reset, so one object serves
// one Run.
class Checker {
public:
    explicit Checker(std::string_view text) : text_(text) {}

    std::string Run() {
        if (Check()) {
            return {};
        }
        const std::size_t line = 1 + static_cast<std::size_t>(std::count(
                                         text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(problemAt_), '\n'));
        return "line " + std::to_string(line) + ": " + problem_;
    }

private:
    // Returns false in every case, so a step can record its problem and give up in one statement.
    bool Fail(std::size_t at, std::string what) {
        problemAt_ = std::min(at, text_.size());
        problem_ = std::move(what);
        return false;
    }

    // substr throws for a position beyond the end, so every step must keep at_ at or below the
    // size of the text.
    bool Starts(std::string_view what) const { return text_.substr(at_).starts_with(what); }

    void SkipBlanks() {
        while (at_ < text_.size() && IsBlank(text_[at_])) {
            ++at_;
        }
    }

    bool Check() {
        if (!CheckCharacters()) {
            return false;
        }
        // The UTF-8 byte order mark is stepped over; otherwise it would be reported as text before
        // the root element.
        at_ = text_.starts_with("\xEF\xBB\xBF") ? 3 : 0;
        // The blank tells the declaration from an instruction whose name only begins the same,
        // such as <?xml-stylesheet ...?>, which is left to Instruction.
        if (Starts("<?xml") && at_ + 5 < text_.size() && IsBlank(text_[at_ + 5])) {
            const std::size_t end = text_.find("?>", at_);
            if (end == std::string_view::npos) {
                return Fail(at_, "the XML declaration is not closed");
            }
            at_ = end + 2;
        }
        bool rootDone = false;
        for (;;) {
            SkipBlanks();
            if (at_ >= text_.size()) {
                return rootDone || Fail(at_, "no root element");
            }
            if (text_[at_] != '<') {
                return Fail(at_, rootDone ? "text after the root element" : "text before the root element");
            }
            // Comments and instructions are tested before rootDone because they may stand on
            // either side of the root element.
            if (Starts("<!--")) {
                if (!Comment()) {
                    return false;
                }
            } else if (Starts("<?")) {
                if (!Instruction()) {
                    return false;
                }
            } else if (Starts("<!DOCTYPE") && !rootDone && !doctype_) {
                // Only the first declaration, ahead of the root, gets here. A second one falls
                // through to Element, where Markup refuses it.
                if (!Doctype()) {
                    return false;
                }
            } else if (rootDone) {
                return Fail(at_, "markup after the root element");
            } else if (!Element()) {
                return false;
            } else {
                rootDone = true;
            }
        }
    }

    // Control characters and the two non-characters, as bytes (UTF-8 for
    // the latter; other encodings' bytes above ASCII are not looked at).
    bool CheckCharacters() {
        for (std::size_t at = 0; at < text_.size(); ++at) {
            const auto c = static_cast<unsigned char>(text_[at]);
            if (c < 0x20 && !IsBlank(static_cast<char>(c))) {
                return Fail(at, "character " + CharacterName(c) + " is not allowed in XML");
            }
            // In UTF-8, U+FFFE is EF BF BE and U+FFFF is EF BF BF. The mask drops the one bit that
            // differs, and the message adds it back to name the right one.
            if (c == 0xEF && at + 2 < text_.size() && static_cast<unsigned char>(text_[at + 1]) == 0xBF &&
                (static_cast<unsigned char>(text_[at + 2]) & 0xFE) == 0xBE) {
                return Fail(at, "character " + CharacterName(0xFFFE + (text_[at + 2] & 1)) + " is not allowed in XML");
            }
        }
        return true;
    }

    bool Comment() {
        const std::size_t start = at_;
        const std::size_t dashes = text_.find("--", at_ + 4);
        if (dashes == std::string_view::npos) {
            return Fail(start, "a comment is not closed");
        }
        // The first "--" after the opening must be the closing one: "<!-- a --->" is refused
        // because a third dash follows the first two.
        if (dashes + 2 >= text_.size() || text_[dashes + 2] != '>') {
            return Fail(dashes, "\"--\" inside a comment");
        }
        at_ = dashes + 3;
        return true;
    }

    bool Instruction() {
        const std::size_t start = at_;
        at_ += 2;
        const std::size_t nameStart = at_;
        if (!Name()) {
            return Fail(start, "a processing instruction without a name");
        }
        std::string target(text_.substr(nameStart, at_ - nameStart));
        std::transform(target.begin(), target.end(), target.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
        // The name was folded, so "XML" is refused as well. A declaration at the start does not
        // get here, since Check has already stepped over it.
        if (target == "xml") {
            return Fail(start, "an XML declaration that is not at the start");
        }
        const std::size_t end = text_.find("?>", at_);
        if (end == std::string_view::npos) {
            return Fail(start, "a processing instruction is not closed");
        }
        at_ = end + 2;
        return true;
    }

    // Named entities beyond XML's five are taken as defined where the
    // declaration names a public document type (browsers know those of
    // XHTML) or has an internal subset.
    bool Doctype() {
        const std::size_t start = at_;
        int brackets = 0;
        // Starts behind the nine characters of "<!DOCTYPE". Quoted strings are jumped over whole,
        // so a bracket or ">" inside one does not count.
        for (at_ += 9; at_ < text_.size(); ++at_) {
            const char c = text_[at_];
            if (c == '"' || c == '\'') {
                const std::size_t close = text_.find(c, at_ + 1);
                if (close == std::string_view::npos) {
                    break;
                }
                at_ = close;
            } else if (c == '[') {
                ++brackets;
                entities_ = true;
            } else if (c == ']') {
                --brackets;
            } else if (c == '>' && brackets <= 0) {
                ++at_;
                doctype_ = true;
                entities_ = entities_ || text_.substr(start, at_ - start).find("PUBLIC") != std::string_view::npos;
                return true;
            }
        }
        return Fail(start, "the document type declaration is not closed");
    }

    // Leaves at_ behind the name, or where it was when no name starts there. Callers note the
    // start beforehand and cut the name out themselves.
    bool Name() {
        if (at_ >= text_.size() || !IsNameStart(text_[at_])) {
            return false;
        }
        while (at_ < text_.size() && IsNameChar(text_[at_])) {
            ++at_;
        }
        return true;
    }

    // A reference at `at_` ("&"), in text or in an attribute value.
    bool Reference() {
        const std::size_t start = at_;
        ++at_;
        if (at_ < text_.size() && text_[at_] == '#') {
            ++at_;
            // Only a lower-case x marks a hexadecimal number; in "&#X41;" the X is no digit, and
            // the reference is refused.
            const bool hex = at_ < text_.size() && text_[at_] == 'x';
            at_ += hex ? 1 : 0;
            std::uint32_t value = 0;
            std::size_t digits = 0;
            for (; at_ < text_.size() && text_[at_] != ';'; ++at_, ++digits) {
                const char c = text_[at_];
                int digit = c >= '0' && c <= '9' ? c - '0' : -1;
                if (hex && digit < 0) {
                    digit = c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
                }
                if (digit < 0) {
                    return Fail(start, "\"&\" that starts no reference");
                }
                // The cap is one above the last character, and a number that reaches it stays
                // there. Without it, &#4294967361; would wrap round to 65 and pass as the letter
                // A.
                value = std::min<std::uint32_t>(value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit), 0x110000);
            }
            // "&#;" has no digits; otherwise the text ended before a semicolon came.
            if (digits == 0 || at_ >= text_.size()) {
                return Fail(start, "\"&\" that starts no reference");
            }
            if (!IsXmlChar(value)) {
                return Fail(start, "a reference to character " + CharacterName(value) + ", which XML does not allow");
            }
            ++at_;
            return true;
        }
        const std::size_t nameStart = at_;
        if (!Name() || at_ >= text_.size() || text_[at_] != ';') {
            return Fail(start, "\"&\" that starts no reference (write it as \"&amp;\")");
        }
        const std::string_view name = text_.substr(nameStart, at_ - nameStart);
        ++at_;
        // Declarations are not read, so once the document type may define entities, any name is
        // accepted.
        if (entities_ || name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos") {
            return true;
        }
        return Fail(start, "\"&" + std::string(name) + ";\" is not one of XML's entities");
    }

    // Markup pushes and pops the names in `open`, and the element ends when none is left. For
    // <a><b/>x</a> the stack holds a, still a after <b/>, and is empty after </a>.
    bool Element() {
        std::vector<std::string_view> open;
        do {
            if (!Markup(open)) {
                return false;
            }
            while (!open.empty() && at_ < text_.size() && text_[at_] != '<') {
                if (!Text()) {
                    return false;
                }
            }
            if (!open.empty() && at_ >= text_.size()) {
                return Fail(at_, TagText(open.back()) + " is not closed");
            }
        } while (!open.empty());
        return true;
    }

    bool Text() {
        const std::size_t end = std::min(text_.find('<', at_), text_.size());
        while (at_ < end) {
            const std::size_t amp = text_.find('&', at_);
            const std::size_t stop = std::min(amp, end);
            // The view is cut at its end only, so positions stay those of the whole text. The
            // sequence holds neither "&" nor "<", so it cannot lie across two of the pieces looked
            // at here.
            const std::size_t cdataEnd = text_.substr(0, stop).find("]]>", at_);
            if (cdataEnd != std::string_view::npos) {
                return Fail(cdataEnd, "\"]]>\" in text");
            }
            at_ = stop;
            if (at_ < end && !Reference()) {
                return false;
            }
        }
        return true;
    }

    // One piece of markup inside (or starting) the root element.
    bool Markup(std::vector<std::string_view>& open) {
        const std::size_t start = at_;
        if (Starts("<!--")) {
            return Comment();
        }
        if (Starts("<![CDATA[")) {
            const std::size_t end = text_.find("]]>", at_);
            if (end == std::string_view::npos) {
                return Fail(start, "a CDATA section is not closed");
            }
            at_ = end + 3;
            return true;
        }
        if (Starts("<?")) {
            return Instruction();
        }
        // Tested after comments and CDATA sections, which begin with the same two characters.
        if (Starts("<!")) {
            return Fail(start, "markup XML does not know");
        }
        if (Starts("</")) {
            at_ += 2;
            const std::size_t nameStart = at_;
            if (!Name()) {
                return Fail(start, "an end tag without a name");
            }
            const std::string_view name = text_.substr(nameStart, at_ - nameStart);
            SkipBlanks();
            if (at_ >= text_.size() || text_[at_] != '>') {
                return Fail(start, "the end tag " + TagText(name, true) + " is not closed");
            }
            ++at_;
            // Names are compared byte for byte, so </p> does not close <P>, and elements must
            // close in the reverse of the order they opened in.
            if (open.empty() || open.back() != name) {
                return Fail(start, open.empty()
                                       ? TagText(name, true) + " closes nothing"
                                       : TagText(name, true) + " where " + TagText(open.back()) + " is to be closed");
            }
            open.pop_back();
            return true;
        }
        ++at_;
        const std::size_t nameStart = at_;
        if (!Name()) {
            return Fail(start, "\"<\" that starts no tag (write it as \"&lt;\")");
        }
        const std::string_view name = text_.substr(nameStart, at_ - nameStart);
        std::vector<std::string_view> attributes;
        for (;;) {
            const std::size_t before = at_;
            SkipBlanks();
            if (at_ >= text_.size()) {
                return Fail(start, "the tag " + TagText(name) + " is not closed");
            }
            if (text_[at_] == '>') {
                ++at_;
                // Only this ending puts the name on the stack; a tag that ends in "/>" needs no
                // end tag and leaves the stack alone.
                open.push_back(name);
                return true;
            }
            if (Starts("/>")) {
                at_ += 2;
                return true;
            }
            const std::size_t attributeStart = at_;
            // An unmoved position means no blank came before the attribute, so a="1"b="2" is
            // refused at the b.
            if (at_ == before || !Name()) {
                return Fail(at_, "the tag " + TagText(name) + " holds something that is no attribute");
            }
            const std::string_view attribute = text_.substr(attributeStart, at_ - attributeStart);
            if (std::find(attributes.begin(), attributes.end(), attribute) != attributes.end()) {
                return Fail(attributeStart, "the attribute " + std::string(attribute) + " twice in " + TagText(name));
            }
            attributes.push_back(attribute);
            SkipBlanks();
            // A bare attribute as HTML allows it, such as checked, is refused here.
            if (at_ >= text_.size() || text_[at_] != '=') {
                return Fail(attributeStart, "the attribute " + std::string(attribute) + " without a value");
            }
            ++at_;
            SkipBlanks();
            if (at_ >= text_.size() || (text_[at_] != '"' && text_[at_] != '\'')) {
                return Fail(attributeStart, "the value of " + std::string(attribute) + " without quotes");
            }
            const char quote = text_[at_++];
            while (at_ < text_.size() && text_[at_] != quote) {
                if (text_[at_] == '<') {
                    return Fail(at_, "\"<\" in the value of " + std::string(attribute));
                }
                if (text_[at_] == '&') {
                    // Reference steps behind the semicolon. It cannot run over the closing quote,
                    // which is neither a digit nor a name character.
                    if (!Reference()) {
                        return false;
                    }
                } else {
                    ++at_;
                }
            }
            if (at_ >= text_.size()) {
                return Fail(attributeStart, "the value of " + std::string(attribute) + " is not closed");
            }
            ++at_;
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
    bool doctype_ = false;
    bool entities_ = false;  // the document type may define named entities
    std::string problem_;
    std::size_t problemAt_ = 0;
};

}  // namespace

// The checker lives for this call only; the returned message is a string of its own and does not
// refer to the text.
std::string XmlProblem(std::string_view text) {
    return Checker(text).Run();
}

}  // namespace valtrove::core
