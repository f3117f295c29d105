/*
 * Pins down how generated code gets into an HTML page, from the small steps up to the whole
 * insertion. The first tests fix the line break read from the page, the code rewritten with a
 * given break and the offset a written tag yields. The later ones run InsertCodeIntoPage, which
 * puts the head code in first and then looks for the body in the changed page. Expected pages are
 * compared byte for byte, so breaks count as much as text. Pages with omitted tags, frameset pages
 * and empty code come last.
 */
#include "core/page_insert.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace valtrove::core {
namespace {

// The break met first speaks for the whole page, and a CR counts alone only when no LF follows it.
// In "a\rb\r\nc" the CR at offset 1 is followed by b, so the answer is CR although a CR LF comes
// later. A page without a break gets CR LF.
TEST(PageLineBreakTest, FirstBreakDecides) {
    EXPECT_EQ(PageLineBreak("a\r\nb\nc"), "\r\n");
    EXPECT_EQ(PageLineBreak("a\nb\r\nc"), "\n");
    EXPECT_EQ(PageLineBreak("a\rb\r\nc"), "\r");
    EXPECT_EQ(PageLineBreak("a\r"), "\r");  // a CR at the very end has no LF after it
    EXPECT_EQ(PageLineBreak("no break at all"), "\r\n");
    EXPECT_EQ(PageLineBreak(""), "\r\n");
}

// The code comes in with CR LF breaks and leaves with the requested one, CR LF when none is given.
// A last line without a break gets one, so whatever follows the code in a page starts on a new
// line.
TEST(CodeLinesTest, EveryLineFollowedByTheBreak) {
    EXPECT_EQ(CodeLines("a\r\nb"), "a\r\nb\r\n");
    EXPECT_EQ(CodeLines("a\r\nb", "\n"), "a\nb\n");
    EXPECT_EQ(CodeLines("a\r\n\r\nb", "\r"), "a\r\rb\r");  // an empty line stays a line
    EXPECT_EQ(CodeLines("a\r\n", "\n"), "a\n");            // a final break starts no line
    EXPECT_EQ(CodeLines("one", "\n"), "one\n");
    // Empty code has no lines, so not even a break comes out.
    EXPECT_EQ(CodeLines(""), "");
}

TEST(FindInsertPointTest, EachTagByTheTokenizersReading) {
    // An InsertPoint is a byte offset and a flag that is true when the code must first break the
    // line. "<html>\n<head>\n<title>" gives 14 and false, just past the break after the tag;
    // "<html><head><title>" gives 12 and true, because markup follows the tag on its line.
    struct Case {
        const char* name;
        const char* page;
        PageTag tag;
        // nullopt means the tag is not written in the page. This search does not work out omitted
        // tags: the empty page has no point here, yet InsertCodeIntoPage still places both codes
        // in one.
        std::optional<InsertPoint> expected;
    };
    // For start tags the offset lies behind the tag, its trailing blanks and the break: "<head>
    // \r\nx" gives 6 + 2 + 2 = 10. For the closing head it lies in front: 17 in
    // "<title>t</title>\n  </head>\n" is the start of the line, so the indent stays with the tag.
    // A > inside quotes does not end a tag, which is why the profile case reaches 21.
    const Case cases[] = {
        {"head alone: next line", "<html>\n<head>\n<title>", PageTag::HeadStart, InsertPoint{14, false}},
        {"blanks after the tag", "<head>  \r\nx", PageTag::HeadStart, InsertPoint{10, false}},
        {"lone CR ends a line", "<head>\rx", PageTag::HeadStart, InsertPoint{7, false}},
        {"head shares its line", "<html><head><title>", PageTag::HeadStart, InsertPoint{12, true}},
        {"head at the very end", "<head>", PageTag::HeadStart, InsertPoint{6, true}},
        {"attributes and capitals", "<HEAD profile=\"a>b\">\n", PageTag::HeadStart, InsertPoint{21, false}},
        {"header is not head", "<header>\n<head>\n", PageTag::HeadStart, InsertPoint{16, false}},
        {"head/ is head", "<head/>\n", PageTag::HeadStart, InsertPoint{8, false}},
        {"not in a comment", "<!-- <head> -->\n<head>\n", PageTag::HeadStart, InsertPoint{23, false}},
        {"closing head alone: its own line", "<title>t</title>\n  </head>\n", PageTag::HeadEnd, InsertPoint{17, false}},
        {"closing head after markup", "<title>t</title></head><body>", PageTag::HeadEnd, InsertPoint{16, true}},
        {"closing head first in the page", "</head>", PageTag::HeadEnd, InsertPoint{0, false}},
        {"</header> is not </head>", "<p>\n</header>\n</head>\n", PageTag::HeadEnd, InsertPoint{14, false}},
        {"not in a script", "<script>'</head>'</script>\n</head>\n", PageTag::HeadEnd, InsertPoint{27, false}},
        {"body alone", "</head>\n<body>\n<p>", PageTag::BodyStart, InsertPoint{15, false}},
        {"body after closing head", "</head><body>\r\n<p>", PageTag::BodyStart, InsertPoint{15, false}},
        {"body shares its line", "</head><body><p>x", PageTag::BodyStart, InsertPoint{13, true}},
        {"first body counts", "<body>\n<body>\n", PageTag::BodyStart, InsertPoint{7, false}},
        {"not in an attribute", "<a title=\"<body>\">\n<BODY class=x>\n", PageTag::BodyStart, InsertPoint{34, false}},
        {"tbody is not body", "<table><tbody>", PageTag::BodyStart, std::nullopt},
        {"a tag never spans a break", "<bod\ny>", PageTag::BodyStart, std::nullopt},
        {"unfinished tag", "<body", PageTag::BodyStart, std::nullopt},
        {"empty page", "", PageTag::HeadEnd, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindInsertPoint(c.page, c.tag), c.expected) << c.name;
    }
}

// Both codes have an inner CR LF, so the expected pages show that breaks between code lines are
// converted too, not just the final one.
std::string Insert(const std::string& page) {
    return InsertCodeIntoPage(page, "H1\r\nH2", "B1\r\nB2");
}

TEST(InsertCodeIntoPageTest, HeadCodeBeforeClosingHeadBodyCodeInsideBody) {
    struct Case {
        const char* name;
        std::string page;
        std::string expected;
    };
    // Where a tag shares its line, the code brings a break of its own: in the one-line page a
    // break precedes H1, and the one after H2 leaves </head> at the start of a line. In the last
    // case LF comes first and so separates the code lines, while the page's CR LF and CR stay; the
    // CR after <body> already ends that line, so B1 follows it directly.
    const Case cases[] = {
        {"LF", "<html>\n<head>\n<title>t</title>\n</head>\n<body>\n<p>x</p>\n</body>\n</html>\n",
         "<html>\n<head>\n<title>t</title>\nH1\nH2\n</head>\n<body>\nB1\nB2\n<p>x</p>\n</body>\n</html>\n"},
        {"CR LF, capitals", "<HTML>\r\n<HEAD>\r\n</HEAD>\r\n<BODY BGCOLOR=white>\r\n</BODY>\r\n</HTML>",
         "<HTML>\r\n<HEAD>\r\nH1\r\nH2\r\n</HEAD>\r\n<BODY BGCOLOR=white>\r\nB1\r\nB2\r\n</BODY>\r\n</HTML>"},
        {"CR", "<head>\r</head>\r<body>\r", "<head>\rH1\rH2\r</head>\r<body>\rB1\rB2\r"},
        {"one-line page: doctype and charset stay first",
         "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>t</title></head><body><p>x</p></body></html>\n",
         "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>t</title>\nH1\nH2\n</head><body>\nB1\nB2\n"
         "<p>x</p></body></html>\n"},
        {"one line, no break at all", "<html><head></head><body>x</body></html>",
         "<html><head>\r\nH1\r\nH2\r\n</head><body>\r\nB1\r\nB2\r\nx</body></html>"},
        {"preview-page layout: both tags on one line",
         "<html><head>\r\n<script></script>\r\n</head><body>\r\n<p>\r\n</body></html>",
         "<html><head>\r\n<script></script>\r\nH1\r\nH2\r\n</head><body>\r\nB1\r\nB2\r\n<p>\r\n</body></html>"},
        {"a header element before the head", "<header>logo</header>\n<html>\n<head>\n</head>\n<body>\n",
         "<header>logo</header>\n<html>\n<head>\nH1\nH2\n</head>\n<body>\nB1\nB2\n"},
        {"tags in comments and scripts are passed over",
         "<head>\n<!-- </head><body> -->\n<script>document.write('<body>')</script>\n</head>\n<body>\n",
         "<head>\n<!-- </head><body> "
         "-->\n<script>document.write('<body>')</script>\nH1\nH2\n</head>\n<body>\nB1\nB2\n"},
        {"body tag ends the page", "<head>\n</head>\n<body>", "<head>\nH1\nH2\n</head>\n<body>\nB1\nB2\n"},
        {"first break decides, others kept", "<head>\n</head>\r\n<body>\r",
         "<head>\nH1\nH2\n</head>\r\n<body>\rB1\nB2\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Insert(c.page), c.expected) << c.name;
    }
}

// The order of the two insertions shows here. With a body offset taken from the page as given, B
// would belong to the page's own body tag, and the offset would also have to be shifted by the
// length of the head code.
TEST(InsertCodeIntoPageTest, BodyIsSearchedAfterTheHeadCodeWentIn) {
    // A body tag written by the head code is found before the page's own.
    EXPECT_EQ(InsertCodeIntoPage("<head>\n</head>\n<body>\n", "<BODY class=x>", "B"),
              "<head>\n<BODY class=x>\nB\n</head>\n<body>\n");
}

// Tags the HTML standard lets a page leave out: the code goes where a parser
// ends the head and starts the body, by the line rule of written tags.
TEST(InsertCodeIntoPageTest, OmittedTagsGoWhereTheParserPutsThem) {
    struct Case {
        const char* name;
        std::string page;
        std::string expected;
    };
    // In "<!DOCTYPE html><title>t</title><p>x" the paragraph both ends the head and starts the
    // body, so the two codes meet in front of it, head code first. Only H1 needs a leading break;
    // the break after H2 already puts B1 on a new line.
    const Case cases[] = {
        {"no closing head: the body tag ends it", "<html><head><title>x</title>\n<body>\n<p>x</p>\n",
         "<html><head><title>x</title>\n<script>H1</script>\n<script>H2</script>\n<body>\nB1\nB2\n<p>x</p>\n"},
        {"no body tag: the first paragraph starts it", "<html><head></head>\n<p>no body tag</p>\n",
         "<html><head>\n<script>H1</script>\n<script>H2</script>\n</head>\nB1\nB2\n<p>no body tag</p>\n"},
        {"neither, CR LF", "<!DOCTYPE html>\r\n<meta charset=\"utf-8\">\r\n<title>t</title>\r\n  <p>x</p>\r\n",
         "<!DOCTYPE html>\r\n<meta "
         "charset=\"utf-8\">\r\n<title>t</title>\r\n<script>H1</script>\r\n<script>H2</script>\r\nB1\r\nB2\r\n  "
         "<p>x</p>\r\n"},
        {"neither, one line", "<!DOCTYPE html><title>t</title><p>x",
         "<!DOCTYPE html><title>t</title>\r\n<script>H1</script>\r\n<script>H2</script>\r\nB1\r\nB2\r\n<p>x"},
        {"text ends the head", "<title>t</title>\nHello <b>you</b>\n",
         "<title>t</title>\n<script>H1</script>\n<script>H2</script>\nB1\nB2\nHello <b>you</b>\n"},
        {"a closing head in a comment is no tag", "<head><!-- </head> -->\n<body>\n",
         "<head><!-- </head> -->\n<script>H1</script>\n<script>H2</script>\n<body>\nB1\nB2\n"},
        {"only a title: the page's end", "<title>t</title>",
         "<title>t</title>\r\n<script>H1</script>\r\n<script>H2</script>\r\nB1\r\nB2\r\n"},
        {"empty page", "", "<script>H1</script>\r\n<script>H2</script>\r\nB1\r\nB2\r\n"},
        {"the byte order mark stays first", "\xEF\xBB\xBF<title>t</title>\n<p>x",
         "\xEF\xBB\xBF<title>t</title>\n<script>H1</script>\n<script>H2</script>\nB1\nB2\n<p>x"},
        {"a frameset tag after the body began is ignored", "<title>t</title>\n<p>x</p><frameset>\n",
         "<title>t</title>\n<script>H1</script>\n<script>H2</script>\nB1\nB2\n<p>x</p><frameset>\n"},
    };
    for (const Case& c : cases) {
        // Script elements may stand in a head, so the body still starts behind them when it is
        // searched for in the changed page. Plain text such as H1 would itself start the body,
        // which is the case checked after the loop.
        EXPECT_EQ(InsertCodeIntoPage(c.page, "<script>H1</script>\r\n<script>H2</script>", "B1\r\nB2"), c.expected)
            << c.name;
    }
    // Head code that is not head content still comes first.
    EXPECT_EQ(Insert("<title>t</title>\n<p>x"), "<title>t</title>\nH1\nH2\nB1\nB2\n<p>x");
}

// A frameset stands in place of the body, so body code has nowhere to go and the insertion throws.
// The second page has a body tag inside NOFRAMES, which must not make it pass for an ordinary
// page.
TEST(InsertCodeIntoPageTest, FramesetPageIsRefused) {
    for (const std::string page :
         {"<html><head><title>f</title></head>\n<frameset cols=\"50%,50%\"><frame src=\"a.html\"><frame "
          "src=\"b.html\"></frameset></html>\n",
          "<FRAMESET rows=\"*\"><FRAME src=\"a.html\"><NOFRAMES><body><p>old "
          "browsers</p></body></NOFRAMES></FRAMESET>"}) {
        EXPECT_TRUE(IsFramesetPage(page)) << page;
        try {
            Insert(page);
            // Reached only when Insert returns normally. An exception of another type leaves the
            // test body, and GoogleTest reports that as a failure.
            ADD_FAILURE() << "inserted into " << page;
        } catch (const FramesetPage& error) {
            EXPECT_EQ(error.what(), kFramesetPage);
        }
    }
    // Written with character references, the word is text and not a tag.
    EXPECT_FALSE(IsFramesetPage("<head></head><body><p>&lt;frameset&gt;</p>"));
}

TEST(InsertCodeIntoPageTest, EmptyCodeInsertsNothing) {
    EXPECT_EQ(InsertCodeIntoPage("<head></head>\n<body>\n", "", ""), "<head></head>\n<body>\n");
    // The flag asks for a break before the code, but empty code wins: a lone break would still
    // change the page.
    EXPECT_EQ(CodeForPoint("", true, "\n"), "");
}

}  // namespace
}  // namespace valtrove::core
