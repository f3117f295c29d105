#include "core/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace valtrove::core {
namespace {

TEST(TextEncoding, EveryWindows1252ByteComesBackUnchanged) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte) {
        all += static_cast<char>(byte);
    }
    const std::string utf8 = Utf8FromWindows1252(all);
    EXPECT_TRUE(IsUtf8(utf8));
    EXPECT_TRUE(FitsWindows1252(utf8));
    EXPECT_EQ(Windows1252FromUtf8(utf8), all);
    EXPECT_EQ(Utf8FromWindows1252("Caf\xE9 \x80 5"), "Caf\xC3\xA9 \xE2\x82\xAC 5");
}

TEST(TextEncoding, WhatWindows1252CannotHoldBecomesReferences) {
    struct Case {
        const char* utf8;
        bool fits;
        const char* windows1252;
        const char* ascii;
    };
    const Case cases[] = {
        {"plain", true, "plain", "plain"},
        {"Caf\xC3\xA9 \xE2\x82\xAC", true, "Caf\xE9 \x80", "Caf&#233; &#8364;"},
        {"\xCE\xA9mega", false, "&#937;mega", "&#937;mega"},
        {"\xF0\x9F\x98\x80!", false, "&#128512;!", "&#128512;!"},
        {"\xC2\x80", false, "&#128;", "&#128;"},  // U+0080: 0x80 is the euro sign
        {"bad \xE9 byte", false, "bad \xE9 byte", "bad \xE9 byte"},  // not UTF-8: kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(FitsWindows1252(c.utf8), c.fits);
        EXPECT_EQ(Windows1252FromUtf8(c.utf8), c.windows1252);
        EXPECT_EQ(AsciiFromUtf8(c.utf8), c.ascii);
    }
}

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

TEST(TextEncoding, PagesAreReadInTheCharsetTheyDeclare) {
    struct Case {
        std::string page;
        const char* declared;
        PageEncoding encoding;
    };
    const Case cases[] = {
        {"<html><head><meta charset=\"windows-1252\"></head><body>\xE9</body>", "windows-1252",
         PageEncoding::Windows1252},
        {"<HEAD>\r\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; Charset=ISO-8859-1\">",
         "iso-8859-1", PageEncoding::Windows1252},
        {"<head><meta charset='UTF-8'/></head>\xE9", "utf-8", PageEncoding::Utf8},
        {"<head><meta http-equiv=content-type content=\"text/html;charset=shift_jis\">",
         "shift_jis", PageEncoding::OtherAscii},
        {"<head><meta name=\"x\" content=\"y\"></head><body>Caf\xC3\xA9", "", PageEncoding::Utf8},
        {"<head></head><body>Caf\xE9", "", PageEncoding::Windows1252},
        {"<head></head><body><meta charset=\"utf-8\">\xE9", "", PageEncoding::Windows1252},
        {"<head><meta http-equiv=\"Content-Type\" content=\"text/html\"></head>", "",
         PageEncoding::Utf8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(DeclaredCharset(c.page), c.declared);
        EXPECT_EQ(PageEncodingOf(c.page), c.encoding);
    }
}

}  // namespace
}  // namespace valtrove::core
