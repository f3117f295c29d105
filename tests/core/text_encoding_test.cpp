/*
 * Checks, with literal byte strings, how text moves between UTF-8, Windows-1252 and ASCII, and how
 * a page's own bytes decide which form the code put into it takes. The first three tests cover the
 * conversions and the UTF-8 check by themselves; the last two build on them, reading a page's
 * charset and then fitting code to it. The tests share no state, so they can run in any order.
 */
#include "core/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace valtrove::core {
namespace {

// Windows-1252 leaves 0x81, 0x8D, 0x8F, 0x90 and 0x9D unassigned, yet they must survive too, so
// the converter needs a valid UTF-8 form for them that it can turn back.
TEST(TextEncoding, EveryWindows1252ByteComesBackUnchanged) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte) {
        all += static_cast<char>(byte);
    }
    const std::string utf8 = Utf8FromWindows1252(all);
    EXPECT_TRUE(IsUtf8(utf8));
    EXPECT_TRUE(FitsWindows1252(utf8));
    EXPECT_EQ(Windows1252FromUtf8(utf8), all);
    // A wrong but reversible table would pass the round trip, so known values are pinned: 0xE9
    // becomes C3 A9, and 0x80, the euro sign, becomes E2 82 AC.
    EXPECT_EQ(Utf8FromWindows1252("Caf\xE9 \x80 5"), "Caf\xC3\xA9 \xE2\x82\xAC 5");
}

// A reference holds the decimal code point, not the bytes: CE A9 is 14 * 64 + 41 = 937, hence
// &#937;.
TEST(TextEncoding, WhatWindows1252CannotHoldBecomesReferences) {
    struct Case {
        const char* utf8;
        // False for a character without a byte of its own, and also for input that is not UTF-8,
        // which both conversions hand back whole.
        bool fits;
        const char* windows1252;
        const char* ascii;
    };
    const Case cases[] = {
        {"plain", true, "plain", "plain"},
        {"Caf\xC3\xA9 \xE2\x82\xAC", true, "Caf\xE9 \x80", "Caf&#233; &#8364;"},
        {"\xCE\xA9mega", false, "&#937;mega", "&#937;mega"},
        {"\xF0\x9F\x98\x80!", false, "&#128512;!", "&#128512;!"},
        {"\xC2\x80", false, "&#128;", "&#128;"},                     // U+0080: 0x80 is the euro sign
        {"bad \xE9 byte", false, "bad \xE9 byte", "bad \xE9 byte"},  // not UTF-8: kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(FitsWindows1252(c.utf8), c.fits);
        EXPECT_EQ(Windows1252FromUtf8(c.utf8), c.windows1252);
        EXPECT_EQ(AsciiFromUtf8(c.utf8), c.ascii);
    }
}

// The overlong, surrogate and out-of-range rows have well-shaped lead and trail bytes, so a check
// of shape alone would accept them: F4 90 80 80 decodes to U+110000, one past the end.
TEST(TextEncoding, Utf8IsCheckedStrictly) {
    struct Case {
        std::string bytes;
        bool utf8;
    };
    const Case cases[] = {
        {"", true},
        {"ascii", true},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},
        {"\xE9", false},              // a Windows-1252 letter
        {"\xC0\x80", false},          // overlong
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
        {"\xE2\x82", false},          // cut short
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsUtf8(c.bytes), c.utf8) << c.bytes;
    }
}

// A declaration outweighs the bytes: a stray E9 leaves a declared UTF-8 page Utf8. Without one in
// the head, valid UTF-8 gives Utf8 and anything else Windows1252.
TEST(TextEncoding, PagesAreReadInTheCharsetTheyDeclare) {
    struct Case {
        std::string page;
        // Lower case however the page spells it; empty when the head names no charset, even if a
        // meta in the body does.
        const char* declared;
        PageEncoding encoding;
    };
    const Case cases[] = {
        {"<html><head><meta charset=\"windows-1252\"></head><body>\xE9</body>", "windows-1252",
         PageEncoding::Windows1252},
        {"<HEAD>\r\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; Charset=ISO-8859-1\">", "iso-8859-1",
         PageEncoding::Windows1252},
        {"<head><meta charset='UTF-8'/></head>\xE9", "utf-8", PageEncoding::Utf8},
        {"<head><meta http-equiv=content-type content=\"text/html;charset=shift_jis\">", "shift_jis",
         PageEncoding::OtherAscii},
        {"<head><meta name=\"x\" content=\"y\"></head><body>Caf\xC3\xA9", "", PageEncoding::Utf8},
        {"<head></head><body>Caf\xE9", "", PageEncoding::Windows1252},
        {"<head></head><body><meta charset=\"utf-8\">\xE9", "", PageEncoding::Windows1252},
        {"<head><meta http-equiv=\"Content-Type\" content=\"text/html\"></head>", "", PageEncoding::Utf8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(DeclaredCharset(c.page), c.declared);
        EXPECT_EQ(PageEncodingOf(c.page), c.encoding);
    }
}

// In a page that declares no charset the code is ASCII: a browser shows and
// follows it the same whatever charset it guesses.
TEST(TextEncoding, CodeForAPageWithoutCharsetIsAscii) {
    const std::string code =
        "<select name=\"Caf\xC3\xA9\" aria-label=\"Men\xC3\xBC\" onChange=\"QVL_Menu('parent',this)\" >\r\n"
        "<option value=\"caf\xC3\xA9.html?q=\xE2\x82\xAC\" selected>Caf\xC3\xA9 \xE2\x82\xAC</option>\r\n"
        "<option value='\xF0\x9F\x98\x80'>\xF0\x9F\x98\x80</option>\r\n"
        "  </select>\r\n"
        "<noscript><ul>\r\n<li><a href=\"caf\xC3\xA9.html\">Caf\xC3\xA9</a></li>\r\n</ul></noscript>";
    // Option values and hrefs get one %XX per UTF-8 byte, other places a reference. A browser
    // encodes an address's query in the page's charset, so a reference there would still depend on
    // its guess.
    const std::string ascii =
        "<select name=\"Caf&#233;\" aria-label=\"Men&#252;\" onChange=\"QVL_Menu('parent',this)\" >\r\n"
        "<option value=\"caf%C3%A9.html?q=%E2%82%AC\" selected>Caf&#233; &#8364;</option>\r\n"
        "<option value='%F0%9F%98%80'>&#128512;</option>\r\n"
        "  </select>\r\n"
        "<noscript><ul>\r\n<li><a href=\"caf%C3%A9.html\">Caf&#233;</a></li>\r\n</ul></noscript>";
    EXPECT_EQ(CodeInAscii(code), ascii);

    struct Case {
        const char* name;
        std::string page;
        std::string expected;
    };
    // The final "e" has a literal of its own because a hex escape takes in every hex digit after
    // it.
    const Case cases[] = {
        {"no declaration, UTF-8 bytes",
         "<head></head><body>Gr\xC3\xBC\xC3\x9F"
         "e",
         ascii},
        {"no declaration, Windows-1252 bytes",
         "<head></head><body>Gr\xFC\xDF"
         "e",
         ascii},
        {"declared in the body only", "<head></head><body><meta charset=\"utf-8\">", ascii},
        {"declared UTF-8", "<head><meta charset=\"utf-8\"></head>", code},
        {"UTF-8 byte order mark", "\xEF\xBB\xBF<head></head>", code},
        {"declared Windows-1252", "<head><meta charset=\"windows-1252\"></head>", Windows1252FromUtf8(code)},
    };
    for (const Case& c : cases) {
        // The expected text doubles as the flag: only pages without a declaration get the ASCII
        // form, and code, with its non-ASCII bytes, never equals it.
        EXPECT_EQ(DeclaresCharset(c.page), c.expected == code || c.expected != ascii) << c.name;
        EXPECT_EQ(CodeForPage(code, c.page), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace valtrove::core
