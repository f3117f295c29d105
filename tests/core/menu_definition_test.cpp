/*
 * Pins down the exact text produced by the helpers behind a menu definition. Tables of inputs and
 * expected strings drive the colour and line-splitting checks, and each input is streamed into the
 * failure message to name the row. The joining check adds a round trip, so the two line functions
 * have to agree on where an entry divides.
 */
#include "core/menu_definition.h"

#include <gtest/gtest.h>

namespace valtrove::core {
namespace {

TEST(ToHtmlColorTest, WritesUpperCaseHexAndClamps) {
    struct Case {
        int r, g, b;
        const char* expected;
    };
    // Parts are clamped, not wrapped to a byte: -1 gives 00 and 256 gives FF, where wrapping would
    // give FF and 00. 15 must be padded to 0F.
    const Case cases[] = {
        {0, 128, 255, "#0080FF"}, {0, 0, 0, "#000000"},       {255, 255, 255, "#FFFFFF"},
        {10, 11, 171, "#0A0BAB"}, {-1, 256, 1000, "#00FFFF"}, {-300, 15, 16, "#000F10"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToHtmlColor(c.r, c.g, c.b), c.expected) << c.r << "," << c.g << "," << c.b;
    }
}

TEST(EntryLineTest, SplitsAtFirstEquals) {
    struct Case {
        const char* line;
        const char* item;
        const char* url;
    };
    // A line without = is all URL, so its item is empty, just as for a line that starts with =.
    const Case cases[] = {
        {"Docs=page.php?id=3", "Docs", "page.php?id=3"},
        {"index.html", "", "index.html"},
        {"=x", "", "x"},
        {"a==b", "a", "=b"},
        {"Home=", "Home", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        const MenuEntry entry = EntryFromLine(c.line);
        EXPECT_EQ(entry.Item, c.item) << c.line;
        EXPECT_EQ(entry.URL, c.url) << c.line;
    }
}

TEST(EntryLineTest, JoinsItemAndUrlWithEquals) {
    EXPECT_EQ(EntryToLine({"Docs", "page.php?id=3"}), "Docs=page.php?id=3");
    EXPECT_EQ(EntryToLine({"", ""}), "=");
    EXPECT_EQ(EntryToLine({"[Select Item]", ""}), "[Select Item]=");
    // An entry whose URL holds "=" comes back from its own line unchanged.
    const MenuEntry entry{"Find", "q=a=b"};
    const MenuEntry back = EntryFromLine(EntryToLine(entry));
    EXPECT_EQ(back.Item, entry.Item);
    EXPECT_EQ(back.URL, entry.URL);
}

TEST(FontWeightSuggestionsTest, OffersTheFifteenInOrder) {
    const std::vector<std::string> expected{"[none]", "inherit", "normal", "bolder", "bold", "lighter", "100", "200",
                                            "300",    "400",     "500",    "600",    "700",  "800",     "900"};
    EXPECT_EQ(FontWeightSuggestions(), expected);
}

}  // namespace
}  // namespace valtrove::core
