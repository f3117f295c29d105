/*
 * Checks that page text is split at LF or CR LF only and written out with a chosen break, and
 * which break is reported for it.
 */
#include "core/page_text.h"

#include <gtest/gtest.h>

#include <string>

namespace valtrove::core {
namespace {

TEST(PageTextTest, LinesEndAtLfOrCrLfAndTakeTheGivenBreak) {
    // Unlike PageLineBreak, a lone CR is no break here, and LF is the default. "a\r\r\n\n" holds
    // two lines, "a\r" and an empty one.
    const struct {
        std::string bytes, asLf, asCrLf;
        const char* lineBreak;  // the break an opened page keeps
    } cases[] = {
        {"", "", "", "\n"},
        {"one", "one\n", "one\r\n", "\n"},
        {"one\ntwo\n", "one\ntwo\n", "one\r\ntwo\r\n", "\n"},
        {"one\r\ntwo", "one\ntwo\n", "one\r\ntwo\r\n", "\r\n"},
        {"a\rb\r\n", "a\rb\n", "a\rb\r\n", "\r\n"},  // a lone CR stays in its line
        {"a\r\r\n\n", "a\r\n\n", "a\r\r\n\r\n", "\r\n"},
        {"end\r", "end\r\n", "end\r\r\n", "\r\n"},
        {std::string("\0\n\0", 3), std::string("\0\n\0\n", 4), std::string("\0\r\n\0\r\n", 6), "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        std::string lf, crlf;
        AppendPageLines(lf, c.bytes, "\n");
        AppendPageLines(crlf, c.bytes, "\r\n");
        EXPECT_EQ(lf, c.asLf);
        EXPECT_EQ(crlf, c.asCrLf);
        EXPECT_EQ(PageLineBreakOf(c.bytes), c.lineBreak);
    }
}

}  // namespace
}  // namespace valtrove::core
