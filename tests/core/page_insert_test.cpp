#include "core/page_insert.h"

#include <gtest/gtest.h>

#include <string>

namespace valtrove::core {
namespace {

TEST(PageLineBreakTest, FirstBreakDecides) {
    EXPECT_EQ(PageLineBreak("a\r\nb\nc"), "\r\n");
    EXPECT_EQ(PageLineBreak("a\nb\r\nc"), "\n");
    EXPECT_EQ(PageLineBreak("a\rb\r\nc"), "\r");
    EXPECT_EQ(PageLineBreak("a\r"), "\r");  // a CR at the very end has no LF after it
    EXPECT_EQ(PageLineBreak("no break at all"), "\r\n");
    EXPECT_EQ(PageLineBreak(""), "\r\n");
}

TEST(CodeLinesTest, EveryLineFollowedByTheBreak) {
    EXPECT_EQ(CodeLines("a\r\nb"), "a\r\nb\r\n");
    EXPECT_EQ(CodeLines("a\r\nb", "\n"), "a\nb\n");
    EXPECT_EQ(CodeLines("a\r\n\r\nb", "\r"), "a\r\rb\r");  // an empty line stays a line
    EXPECT_EQ(CodeLines("a\r\n", "\n"), "a\n");          // a final break starts no line
    EXPECT_EQ(CodeLines("one", "\n"), "one\n");
    EXPECT_EQ(CodeLines(""), "");
}

TEST(TagLineStartTest, FindsTheLineOfTheFirstMatchIgnoringCase) {
    struct Case {
        const char* page;
        const char* tag;
        std::size_t expected;
    };
    constexpr std::size_t npos = std::string_view::npos;
    const Case cases[] = {
        {"<html>\n<body>\n", "<body", 7},
        {"<HTML>\r\n<BoDy class=x>\r\n", "<body", 8},
        {"x\rab<body>", "<body", 2},               // a lone CR ends a line; text before the tag
        {"<header>\n<head>\n", "<head", 0},        // no test for the end of the name
        {"<p>\n</header>\n</head>\n", "</head", 4}, // so "</header" is taken for "</head"
        {"<body>\n<body>\n", "<body", 0},           // the first match counts
        {"<bod\ny>", "<body", npos},                // a match never spans a break
        {"<html></html>", "<body", npos},
        {"<bo", "<body", npos},
        {"", "<body", npos},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TagLineStart(c.page, c.tag), c.expected) << c.page;
    }
}

std::string Insert(const std::string& page) { return InsertCodeIntoPage(page, "H1\r\nH2", "B1\r\nB2"); }

TEST(InsertCodeIntoPageTest, CodeGoesOnLinesOfItsOwnBeforeTheTagLines) {
    struct Case {
        const char* name;
        std::string page;
        std::string expected;
    };
    const Case cases[] = {
        {"LF",
         "<html>\n<head>\n<title>t</title>\n</head>\n<body>\n<p>x</p>\n</body>\n</html>\n",
         "<html>\n<head>\n<title>t</title>\nH1\nH2\n</head>\nB1\nB2\n<body>\n<p>x</p>\n</body>\n</html>\n"},
        {"CR LF, capitals",
         "<HTML>\r\n<HEAD>\r\n</HEAD>\r\n<BODY BGCOLOR=white>\r\n</BODY>\r\n</HTML>",
         "<HTML>\r\n<HEAD>\r\nH1\r\nH2\r\n</HEAD>\r\nB1\r\nB2\r\n<BODY BGCOLOR=white>\r\n</BODY>\r\n</HTML>"},
        {"CR",
         "<head>\r</head>\r<body>\r",
         "<head>\rH1\rH2\r</head>\rB1\rB2\r<body>\r"},
        {"tags share a line with text before them",
         "<html><head></head><body>x</body></html>",
         "H1\r\nH2\r\nB1\r\nB2\r\n<html><head></head><body>x</body></html>"},
        {"preview-page layout: both tags on one line",
         "<html><head>\r\n<script></script>\r\n</head><body>\r\n<p>\r\n</body></html>",
         "<html><head>\r\n<script></script>\r\nH1\r\nH2\r\nB1\r\nB2\r\n</head><body>\r\n<p>\r\n</body></html>"},
        {"a header element before the head",
         "<header>logo</header>\n<html>\n<head>\n</head>\n<body>\n",
         "H1\nH2\n<header>logo</header>\n<html>\n<head>\n</head>\nB1\nB2\n<body>\n"},
        {"first break decides, others kept",
         "<head>\n</head>\r\n<body>\r",
         "<head>\nH1\nH2\n</head>\r\nB1\nB2\n<body>\r"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Insert(c.page), c.expected) << c.name;
    }
}

TEST(InsertCodeIntoPageTest, BodyIsSearchedAfterTheHeadCodeWentIn) {
    // A "<body" inside the head code is found before the page's own.
    EXPECT_EQ(InsertCodeIntoPage("<head>\n</head>\n<body>\n", "<BODY-like>", "B"),
              "<head>\nB\n<BODY-like>\n</head>\n<body>\n");
}

TEST(InsertCodeIntoPageTest, MissingTagsRaiseTheEditorMessages) {
    const auto messageOf = [](const std::string& page) -> std::string {
        try {
            Insert(page);
        } catch (const TagNotFound& error) {
            return error.what();
        }
        return "<inserted>";
    };
    EXPECT_EQ(messageOf("<html><head><title>x</title>\n<body>\n"), "Can not find closing </HEAD> tag>");
    EXPECT_EQ(messageOf("<html><head></head>\n<p>no body tag</p>\n"), "Can not find <BODY> tag");
    EXPECT_EQ(messageOf(""), "Can not find closing </HEAD> tag>");
}

TEST(InsertCodeIntoPageTest, EmptyCodeInsertsNothing) {
    EXPECT_EQ(InsertCodeIntoPage("<head></head>\n<body>\n", "", ""), "<head></head>\n<body>\n");
}

}  // namespace
}  // namespace valtrove::core
