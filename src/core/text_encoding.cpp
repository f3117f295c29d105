/*
 * Turns generated UTF-8 code into bytes that suit the page it goes into, after working out from
 * the page's own bytes how that page is encoded. The label in a meta element, or a test of the
 * bytes when there is none, picks the encoding; the code is then walked character by character,
 * and what the target cannot hold becomes a numeric reference. A page with neither a label nor a
 * byte order mark takes a path of its own, where link addresses are percent-encoded instead. No
 * state is kept between calls, so they may come in any order.
 */
#include "core/text_encoding.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/html_scan.h"

namespace valtrove::core {

namespace {

// Characters of the bytes 0x80 to 0x9F; the rest of the code page is the
// character of the same number.
constexpr std::array<char32_t, 32> kHighControls = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The byte of a character in Windows-1252; -1 when it has none.
int Windows1252Byte(char32_t c) {
    // These characters have the number of their byte. U+0080 to U+009F go to the table instead:
    // U+0080 is not in it and gives -1, while U+0081 stands at index 1 and gives byte 0x81.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        return static_cast<int>(c);
    }
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == c) {
            // The index counts from 0x80: U+20AC stands at 0 and gives 0x80, U+2019 stands at 18
            // and gives 0x92.
            return static_cast<int>(0x80 + i);
        }
    }
    return -1;
}

// Length of the well-formed UTF-8 sequence at `at` and its character; 0 when
// the bytes there are not one.
std::size_t DecodeOne(std::string_view text, std::size_t at, char32_t& c) {
    // The lead byte is read unchecked, so `at` must lie inside the text. When 0 is returned, `c`
    // may hold a half-built value; callers test the length first.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        c = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        // C0 and C1 are no lead bytes here because they could only start overlong forms. `min` is
        // the smallest character that needs the length, for the check at the end.
        length = 2, c = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, c = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, c = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
        // sign.
        c = (c << 6) | (byte(i) & 0x3F);
    }
    // Catches what the lead byte cannot show: E0 80 80 gives 0, below its minimum of 0x800; ED A0
    // 80 gives the surrogate 0xD800; F4 90 80 80 gives 0x110000.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return 0;
    }
    return length;
}

// The reverse of DecodeOne, six bits to each continuation byte: U+00E9 becomes 0xC0 | 3 and 0x80 |
// 0x29, that is C3 A9. Surrogates and numbers above U+10FFFF are not checked for, so the caller
// must not pass them.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The reference is pure ASCII, so both the Windows-1252 and the ASCII writer can use it.
void AppendReference(std::string& out, char32_t c) {
    out += "&#";
    out += std::to_string(static_cast<std::uint32_t>(c));
    out += ';';
}

// Walks the UTF-8 text; `put` gets each character, bytes that are not UTF-8
// are copied as they are.
template <typename Put>
std::string Recode(std::string_view utf8, Put put) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t at = 0;
    while (at < utf8.size()) {
        char32_t c = 0;
        const std::size_t length = DecodeOne(utf8, at, c);
        if (length == 0) {
            // Moves on by a single byte, so a good character right after a broken one is still
            // found: C3 41 gives C3 unchanged, then the letter A.
            out += utf8[at++];
            continue;
        }
        put(out, c);
        at += length;
    }
    return out;
}

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only the text is folded to lower case, so `word` must be given in lower case. A word that would
// run past the end does not match.
bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view word) {
    if (at + word.size() > text.size()) {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (Lower(text[at + i]) != word[i]) {
            return false;
        }
    }
    return true;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The label after "charset" at `at` inside one tag, or empty.
std::string LabelAfter(std::string_view tag, std::size_t at) {
    at += 7;  // "charset"
    while (at < tag.size() && IsSpace(tag[at])) {
        ++at;
    }
    if (at >= tag.size() || tag[at] != '=') {
        return {};
    }
    ++at;
    // Blanks and an opening quote are passed over together, so charset="UTF-8" and the unquoted
    // charset=utf-8 inside a content value both give utf-8. The label then ends at the first
    // character outside the accepted set, such as the closing quote.
    while (at < tag.size() && (IsSpace(tag[at]) || tag[at] == '"' || tag[at] == '\'')) {
        ++at;
    }
    std::string label;
    while (at < tag.size()) {
        const char c = Lower(tag[at]);
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == ':')) {
            break;
        }
        label += c;
        ++at;
    }
    return label;
}

}  // namespace

bool IsUtf8(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (static_cast<unsigned char>(bytes[at]) < 0x80) {
            ++at;
            continue;
        }
        char32_t c = 0;
        const std::size_t length = DecodeOne(bytes, at, c);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

std::string Utf8FromWindows1252(std::string_view bytes) {
    std::string out;
    // The extra eighth is only an estimate: a byte from 0x80 up takes two or three bytes in UTF-8,
    // and the string grows by itself when that is not enough.
    out.reserve(bytes.size() + bytes.size() / 8);
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        AppendUtf8(out, (b >= 0x80 && b < 0xA0) ? kHighControls[b - 0x80] : char32_t(b));
    }
    return out;
}

bool FitsWindows1252(std::string_view utf8) {
    std::size_t at = 0;
    while (at < utf8.size()) {
        char32_t c = 0;
        const std::size_t length = DecodeOne(utf8, at, c);
        // Text that is not well-formed UTF-8 does not fit either, although Windows1252FromUtf8
        // would copy its stray bytes through.
        if (length == 0 || Windows1252Byte(c) < 0) {
            return false;
        }
        at += length;
    }
    return true;
}

std::string Windows1252FromUtf8(std::string_view utf8) {
    return Recode(utf8, [](std::string& out, char32_t c) {
        const int byte = Windows1252Byte(c);
        if (byte >= 0) {
            out += static_cast<char>(byte);
        } else {
            AppendReference(out, c);
        }
    });
}

// The result is pure ASCII only when the input is well-formed UTF-8, since Recode copies other
// bytes as they are.
std::string AsciiFromUtf8(std::string_view utf8) {
    return Recode(utf8, [](std::string& out, char32_t c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            AppendReference(out, c);
        }
    });
}

std::string DeclaredCharset(std::string_view page) {
    std::size_t at = 0;
    while ((at = page.find('<', at)) != std::string_view::npos) {
        // The name must be followed by a blank or a slash, so that a longer name such as
        // <metadata> is not taken for it.
        if (StartsWithNoCase(page, at + 1, "meta") && at + 5 < page.size() &&
            (IsSpace(page[at + 5]) || page[at + 5] == '/')) {
            const std::size_t end = page.find('>', at);
            const std::string_view tag =
                page.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
            // Every position is tried because the word may be an attribute's name or lie inside a
            // content value. An occurrence that yields no label does not end the search.
            for (std::size_t i = 0; i + 7 <= tag.size(); ++i) {
                if (StartsWithNoCase(tag, i, "charset")) {
                    if (std::string label = LabelAfter(tag, i); !label.empty()) {
                        return label;
                    }
                }
            }
        } else if (StartsWithNoCase(page, at + 1, "body")) {
            break;  // a declaration counts in the head only
        }
        ++at;
    }
    return {};
}

namespace {

// A label decides alone, even when the bytes disagree with it; they count only when it is empty.
// Labels are compared exactly, so they must be in lower case, as DeclaredCharset returns them.
PageEncoding EncodingOfLabel(const std::string& label, std::string_view page) {
    if (label.empty()) {
        return IsUtf8(page) ? PageEncoding::Utf8 : PageEncoding::Windows1252;
    }
    // Browsers read a page declaring UTF-16 in an ASCII meta as UTF-8.
    for (const char* name : {"utf-8", "utf8", "unicode-1-1-utf-8", "utf-16", "utf-16le", "utf-16be"}) {
        if (label == name) {
            return PageEncoding::Utf8;
        }
    }
    for (const char* name :
         {"windows-1252", "cp1252", "x-cp1252", "iso-8859-1", "iso8859-1", "iso_8859-1", "iso-ir-100", "latin1", "l1",
          "cp819", "ibm819", "us-ascii", "ascii", "ansi_x3.4-1968", "iso88591", "csisolatin1"}) {
        if (label == name) {
            return PageEncoding::Windows1252;
        }
    }
    // Any label in neither list ends here, a misspelt one included.
    return PageEncoding::OtherAscii;
}

bool StartsWithByteOrderMark(std::string_view page) {
    for (const std::string_view mark :
         {std::string_view("\xEF\xBB\xBF"), std::string_view("\xFE\xFF"), std::string_view("\xFF\xFE")}) {
        if (page.starts_with(mark)) {
            return true;
        }
    }
    return false;
}

}  // namespace

PageEncoding PageEncodingOf(std::string_view page) {
    return EncodingOfLabel(DeclaredCharset(page), page);
}

std::string TextInPageEncoding(std::string_view utf8, PageEncoding encoding) {
    switch (encoding) {
    case PageEncoding::Utf8:
        return std::string(utf8);
    case PageEncoding::Windows1252:
        return Windows1252FromUtf8(utf8);
    case PageEncoding::OtherAscii:
        break;
    }
    return AsciiFromUtf8(utf8);
}

bool DeclaresCharset(std::string_view page) {
    return StartsWithByteOrderMark(page) || !DeclaredCharset(page).empty();
}

std::string CodeInAscii(std::string_view utf8Code) {
    // The addresses: values of options and hrefs of links.
    std::vector<std::pair<std::size_t, std::size_t>> addresses;
    for (std::optional<html::Tag> tag = html::NextTag(utf8Code, 0); tag; tag = html::NextTag(utf8Code, tag->Next)) {
        const std::string_view wanted = tag->IsEnd                            ? std::string_view()
                                        : html::SameName(tag->Name, "option") ? std::string_view("value")
                                        : html::SameName(tag->Name, "a")      ? std::string_view("href")
                                                                              : std::string_view();
        if (!wanted.empty()) {
            if (auto value = html::AttributeValue(utf8Code, *tag, wanted)) {
                // The pair holds the start and end of the value in utf8Code. Tags are visited from
                // front to back, which gives the rising order the copying below needs.
                addresses.push_back(*value);
            }
        }
    }
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(utf8Code.size());
    std::size_t at = 0;
    for (const auto& [first, last] : addresses) {
        // The code between two addresses. `first - at` would wrap round if an address began before
        // the end of the one ahead of it.
        out += AsciiFromUtf8(utf8Code.substr(at, first - at));
        for (const char c : utf8Code.substr(first, last - first)) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x80) {
                // ASCII is copied as it is, percent signs too, so an address already encoded is
                // not encoded twice. A character such as U+00E9, bytes C3 A9, becomes %C3%A9.
                out += c;
            } else {
                out += '%';
                out += kDigits[byte >> 4];
                out += kDigits[byte & 0x0F];
            }
        }
        at = last;
    }
    // The rest after the last address; with no address at all, `at` is still 0 and this is the
    // whole code.
    out += AsciiFromUtf8(utf8Code.substr(at));
    return out;
}

CodeForm CodeFormOf(std::string_view page) {
    const std::string label = DeclaredCharset(page);
    // A page with a byte order mark but no label goes on, and EncodingOfLabel then judges it by
    // its bytes.
    if (label.empty() && !StartsWithByteOrderMark(page)) {
        return CodeForm::NoCharset;
    }
    switch (EncodingOfLabel(label, page)) {
    case PageEncoding::Utf8:
        return CodeForm::Utf8;
    case PageEncoding::Windows1252:
        return CodeForm::Windows1252;
    case PageEncoding::OtherAscii:
        break;
    }
    return CodeForm::OtherAscii;
}

std::string CodeInForm(std::string_view utf8Code, CodeForm form) {
    switch (form) {
    case CodeForm::Utf8:
        return std::string(utf8Code);
    case CodeForm::Windows1252:
        return TextInPageEncoding(utf8Code, PageEncoding::Windows1252);
    case CodeForm::OtherAscii:
        return TextInPageEncoding(utf8Code, PageEncoding::OtherAscii);
    case CodeForm::NoCharset:
        break;
    }
    return CodeInAscii(utf8Code);
}

std::string CodeForPage(std::string_view utf8Code, std::string_view page) {
    return CodeInForm(utf8Code, CodeFormOf(page));
}

}  // namespace valtrove::core
