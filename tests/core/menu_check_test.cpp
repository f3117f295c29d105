/*
 * These table-driven tests pin down what CheckMenu reports for a menu: which entry and field, in
 * which order, at which level and with what wording. Small builder functions make a MenuDefinition
 * for a table row, the test runs CheckMenu on it, and the returned problems are flattened to
 * "entry/field" strings and compared with the row's list. Separate tests cover the shortening of
 * long quoted texts and the colour recogniser IsCssColor. The tests share no mutable state, so
 * they and their rows can run in any order.
 */
#include "core/menu_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <string>
#include <vector>

namespace valtrove::core {
namespace {

// "entry/field" for each problem, entries as indexes, menu fields as -1.
std::vector<std::string> Places(const std::vector<MenuProblem>& problems) {
    // Order and duplicates are kept, so a comparison with this list also checks how often a field
    // is reported: two problems on one URL give "0/URL" twice.
    std::vector<std::string> out;
    for (const MenuProblem& p : problems) {
        out.push_back(std::to_string(p.Entry) + "/" + std::string(FieldName(p.Field)));
    }
    return out;
}

// A menu with a label and a Go button, which the notes about them leave alone.
MenuDefinition Labelled() {
    MenuDefinition menu;
    menu.Options.Label = "Pages";
    menu.Options.GoButtonText = "Go";
    return menu;
}

// Starts from Labelled, so an expected list holds only what the entries cause, not the two notes a
// default menu gets. The style stays at its defaults, which raise no problem.
MenuDefinition WithEntries(std::vector<MenuEntry> entries) {
    MenuDefinition menu = Labelled();
    menu.Entries = std::move(entries);
    return menu;
}

// Each colour text is paired with the tick that turns it on; with the tick off the text is not
// checked. Rows about something else pass "0" as width and "" as font weight, because an empty
// width is itself reported while an empty weight is not.
MenuDefinition WithStyle(bool colorOn, const char* color, bool backgroundOn, const char* background, const char* width,
                         const char* fontWeight) {
    MenuDefinition menu = Labelled();
    // The values are matched by position, so they must follow the order of the fields in
    // MenuStyle. Two swapped strings would still compile and test the wrong field.
    menu.Style = MenuStyle{colorOn, color, backgroundOn, background, width, fontWeight};
    return menu;
}

TEST(CheckMenuTest, FindsEachProblemInItsPlace) {
    struct Case {
        const char* name;
        MenuDefinition menu;
        // The complete expected result in order; an empty list means the menu must raise no
        // problem.
        std::vector<std::string> places;
        const char* messagePart;  // found in the first problem's message
    };
    // Entries count from 0 in the places but from 1 in messages: in the repeat row, the entry at
    // index 3 equals the one at index 0, and its message says "repeats entry 1". Sharing only the
    // caption or only the URL is no repeat, nor are two "----" entries without a URL. One URL can
    // raise two problems, as the script scheme after blanks does, with the script message first. A
    // width may be a whole number or carry a unit, so "12.5em" passes and "12.5" does not.
    const Case cases[] = {
        {"labelled menu with a Go button is clean", Labelled(), {}, ""},
        {"default menu: notes on the label and the Go button",
         MenuDefinition{},
         {"-1/Label", "-1/GoButtonText"},
         "label"},
        {"ordinary menu is clean",
         WithEntries({{"[Select Item]", ""},
                      {"Home", "index.html"},
                      {"A & B", "a.php?x=1&y=%20"},
                      {"----", ""},
                      {"----", ""},
                      {"", ""}}),
         {},
         ""},
        {"javascript URL", WithEntries({{"X", "javascript:alert(1)"}}), {"0/URL"}, "javascript:"},
        {"script scheme in capitals after blanks",
         WithEntries({{"X", " \tJavaScript:x"}}),
         {"0/URL", "0/URL"},
         "javascript:"},
        {"vbscript URL", WithEntries({{"X", "VBScript:msgbox"}}), {"0/URL"}, "vbscript:"},
        {"data URL", WithEntries({{"X", "data:text/html,hi"}}), {"0/URL"}, "data:"},
        {"scheme only as a prefix", WithEntries({{"X", "pages/javascript:x.html"}, {"Y", "metadata:x"}}), {}, ""},
        {"space in URL", WithEntries({{"X", "my page.html"}}), {"0/URL"}, "%20"},
        {"URL without caption", WithEntries({{"", "a.html"}, {"  ", "b.html"}}), {"0/Item", "1/Item"}, "caption"},
        {"caption without URL is fine", WithEntries({{"Heading", ""}}), {}, ""},
        {"same caption and URL twice",
         WithEntries({{"A", "a.html"}, {"B", "a.html"}, {"A", "b.html"}, {"A", "a.html"}, {"A", "a.html"}}),
         {"3/Item", "4/Item"},
         "repeats entry 1"},
        {"apostrophe in URL",
         WithEntries({{"O'Brien", "o'brien.html"}}),
         {"0/URL"},
         "will be written as o%27brien.html"},
        {"quote and backslash in URL", WithEntries({{"Q", "a\"b\\c"}}), {"0/URL"}, "will be written as a%22b%5Cc"},
        {"lt in caption", WithEntries({{"a<b", "x.html"}}), {"0/Item"}, "will be written as \"a&lt;b\""},
        {"equals sign in caption",
         WithEntries({{"a=b", "x.html"}, {"==", ""}, {"a&#61;b", "y.html?q=1"}}),
         {"0/Item", "1/Item"},
         "&#61;"},
        {"quote in menu name",
         [] {
             // The builders take no menu name, so a lambda called on the spot sets it while the
             // row stays a single expression.
             MenuDefinition m = Labelled();
             m.MenuName = "a\"b<";
             return m;
         }(),
         {"-1/MenuName"},
         "will be written as \"a&quot;b&lt;\""},
        {"good colours", WithStyle(true, " #abc ", true, "rgba(0, 0, 0, 0.5)", "0", ""), {}, ""},
        {"more good colours", WithStyle(true, "Transparent", true, "hsl(120deg 50% 50% / 0.2)", "0", ""), {}, ""},
        {"long hex and currentColor", WithStyle(true, "#11223344", true, "currentColor", "0", ""), {}, ""},
        {"unknown colour name", WithStyle(true, "reddish", false, "", "0", ""), {"-1/Color"}, "\"reddish\""},
        {"bad hex length and empty function",
         WithStyle(true, "#12345", true, "rgb()", "0", ""),
         {"-1/Color", "-1/Background"},
         "#12345"},
        {"bad colours with the ticks off are not written", WithStyle(false, "reddish", false, "#1", "0", ""), {}, ""},
        {"blank colour texts are not checked", WithStyle(true, "  ", true, "", "0", ""), {}, ""},
        {"quote in colour", WithStyle(true, "red\"", false, "", "0", ""), {"-1/Color"}, "red\""},
        {"good widths", WithStyle(false, "", false, "", " 200 ", ""), {}, ""},
        {"width with unit", WithStyle(false, "", false, "", "12.5em", ""), {}, ""},
        {"width percentage", WithStyle(false, "", false, "", "50%", ""), {}, ""},
        {"empty width", WithStyle(false, "", false, "", "", ""), {"-1/Width"}, "enter 0"},
        {"width a browser ignores", WithStyle(false, "", false, "", "12.5", ""), {"-1/Width"}, "\"12.5\""},
        {"negative width", WithStyle(false, "", false, "", "-3px", ""), {"-1/Width"}, "-3px"},
        {"font weight keywords", WithStyle(false, "", false, "", "0", "Bold"), {}, ""},
        {"font weight number", WithStyle(false, "", false, "", "0", " 650 "), {}, ""},
        {"font weight placeholder", WithStyle(false, "", false, "", "0", "[none]"), {}, ""},
        {"font weight inherit", WithStyle(false, "", false, "", "0", "inherit"), {}, ""},
        {"font weight too light", WithStyle(false, "", false, "", "0", "50"), {"-1/FontWeight"}, "100 to 900"},
        {"font weight too heavy", WithStyle(false, "", false, "", "0", "1000"), {"-1/FontWeight"}, ""},
        {"font weight word", WithStyle(false, "", false, "", "0", "heavy"), {"-1/FontWeight"}, ""},
        {"menu fields come before entries",
         [] {
             // Four problems in one menu fix the overall order: style fields first, then the
             // entry's caption before its URL. Here the blank sits inside the scheme word, and the
             // URL is expected once, not twice as with blanks in front of a complete scheme.
             MenuDefinition m = WithStyle(false, "", false, "", "x", "heavy");
             m.Entries = {{"", "java script:x"}};
             return m;
         }(),
         {"-1/Width", "-1/FontWeight", "0/Item", "0/URL"},
         ""},
    };
    for (const Case& c : cases) {
        const std::vector<MenuProblem> problems = CheckMenu(c.menu);
        // Compares the whole list, so a missing, extra or misplaced problem fails. EXPECT lets the
        // remaining rows run, and the row name tells which one failed.
        EXPECT_EQ(Places(problems), c.places) << c.name;
        // front() needs at least one problem, and clean rows have none.
        if (!problems.empty()) {
            // An empty messagePart is found at position 0 of any string, so rows with "" place no
            // demand on the wording.
            EXPECT_NE(problems.front().Message.find(c.messagePart), std::string::npos)
                << c.name << ": " << problems.front().Message;
            for (const MenuProblem& p : problems) {
                EXPECT_EQ(p.Message.back(), '.') << c.name << ": " << p.Message;
            }
        }
    }
}

// A message quotes only the beginning of a long text, cut between whole
// characters and entities, then an ellipsis; short texts are quoted whole
// (the table above).
TEST(CheckMenuTest, MessagesQuoteOnlyTheBeginningOfALongText) {
    // Each long text starts with 99 times "a" then "é", so the cut falls
    // right after the "é" (the 100th character).
    const std::string shown = std::string(99, 'a') + "\u00e9\u2026";
    // In UTF-8 the "é" takes two bytes, the 100th and 101st, so a cut counted in bytes at 100
    // would split it and the search for the shown text would fail. The tail of 100000 letters
    // makes a message that quotes the whole text far exceed the size limit checked below.
    const std::string withE = std::string(99, 'a') + "\u00e9" + std::string(100000, 'z');
    struct Case {
        const char* name;
        MenuDefinition menu;
        const char* field;
    };
    // Caption, URL and menu name accept the long text as it is, so each gets one character at the
    // very end that must be rewritten. This also shows that the check reads past the part it
    // quotes. The style texts need no such addition, since the long text is no valid colour, width
    // or weight.
    const Case cases[] = {
        {"caption", WithEntries({{withE + "<", "x.html"}}), "Item"},
        {"URL", WithEntries({{"X", withE + "'"}}), "URL"},
        {"menu name",
         [&] {
             // Unlike the lambdas in the other tables, this one captures, because it reads the
             // local withE.
             MenuDefinition m = Labelled();
             m.MenuName = withE + "\"";
             return m;
         }(),
         "MenuName"},
        {"colour", WithStyle(true, withE.c_str(), false, "", "0", ""), "Color"},
        {"width", WithStyle(false, "", false, "", withE.c_str(), ""), "Width"},
        {"font weight", WithStyle(false, "", false, "", "0", withE.c_str()), "FontWeight"},
    };
    for (const Case& c : cases) {
        const std::vector<MenuProblem> problems = CheckMenu(c.menu);
        // ASSERT ends the test here, since the lines below call front(), which is undefined on an
        // empty vector.
        ASSERT_EQ(problems.size(), 1u) << c.name;
        const std::string& message = problems.front().Message;
        EXPECT_EQ(FieldName(problems.front().Field), c.field) << c.name;
        // The quoted part takes 104 bytes in UTF-8 (99 + 2 for "é" + 3 for the ellipsis), which
        // leaves room for the fixed wording.
        EXPECT_LT(message.size(), 400u) << c.name;
        EXPECT_NE(message.find(shown), std::string::npos) << c.name << ": " << message;
        EXPECT_EQ(message.back(), '.') << c.name;
    }
}

// Checks the level beside the place, since the same field can be reported at different levels: a
// caption is an error for "a=b", a warning when missing and a note for "a<b".
TEST(CheckMenuTest, EachProblemHasItsLevel) {
    using L = ProblemLevel;
    struct Case {
        const char* name;
        MenuDefinition menu;
        std::vector<std::pair<std::string, ProblemLevel>> found;
    };
    // In the character reference row, the first URL holds "&#39;" four times yet gives one
    // problem. The last two URLs give none: "&para_id=2" has no closing semicolon, and pieces such
    // as "&#;" and "&;" have no digits or name between their marks.
    const Case cases[] = {
        {"script URLs are errors",
         WithEntries({{"X", "javascript:x"}, {"Y", "data:x"}}),
         {{"0/URL", L::Error}, {"1/URL", L::Error}}},
        {"a caption a project cannot keep is an error", WithEntries({{"a=b", "x.html"}}), {{"0/Item", L::Error}}},
        {"what browsers ignore or misread are warnings",
         [] {
             // Both ticks are on so that the colours are checked at all. Entry 1 is the first "A"
             // with that URL and stays unreported; only its repeat, entry 2, is listed.
             MenuDefinition m = WithStyle(true, "reddish", true, "#12", "wide", "heavy");
             m.Entries = {{"", "a b.html"}, {"A", "a.html"}, {"A", "a.html"}};
             return m;
         }(),
         {{"-1/Color", L::Warning},
          {"-1/Background", L::Warning},
          {"-1/Width", L::Warning},
          {"-1/FontWeight", L::Warning},
          {"0/Item", L::Warning},
          {"0/URL", L::Warning},
          {"2/Item", L::Warning}}},
        {"character references in URLs are warnings",
         WithEntries({{"A", "x&#39;+(document.title=&#39;X&#39;)+&#39;.html"},
                      {"B", "a.php?x=1&amp;y=2"},
                      {"C", "rock&#x27;n.html"},
                      {"D", "a.php?x=1&para_id=2"},
                      {"E", "a&b=c&#;&#x;&;.html"}}),
         {{"0/URL", L::Warning}, {"1/URL", L::Warning}, {"2/URL", L::Warning}}},
        {"rewritten characters are notes",
         [] {
             // The menu name is set last but expected first, because the order comes from the
             // check and not from how the menu was built.
             MenuDefinition m = WithEntries({{"a<b", "o'brien.html"}});
             m.MenuName = "M\"";
             return m;
         }(),
         {{"-1/MenuName", L::Note}, {"0/Item", L::Note}, {"0/URL", L::Note}}},
        {"no label, no Go button: notes", MenuDefinition{}, {{"-1/Label", L::Note}, {"-1/GoButtonText", L::Note}}},
        {"a new window on change is a warning",
         [] {
             MenuDefinition m;
             // Built from a plain MenuDefinition to keep the Go button text empty; the label is
             // set only to keep its note out of the result. The missing button, a note in the
             // default menu, becomes a warning once the target is a new window.
             m.Options.Label = "L";
             m.Options.Target = OpenIn::NewWindow;
             return m;
         }(),
         {{"-1/GoButtonText", L::Warning}}},
        {"a new window with a Go button is fine",
         [] {
             MenuDefinition m;
             m.Options = MenuOptions{"L", "Go", OpenIn::NewWindow, false};
             return m;
         }(),
         {}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, ProblemLevel>> found;
        for (const MenuProblem& p : CheckMenu(c.menu)) {
            // Same place text as Places builds, here paired with the level.
            found.emplace_back(std::to_string(p.Entry) + "/" + std::string(FieldName(p.Field)), p.Level);
        }
        EXPECT_EQ(found, c.found) << c.name;
    }
    // Pins the full wording once: the message quotes just the reference "&#39;", not the URL
    // around it.
    const std::vector<MenuProblem> reference = CheckMenu(WithEntries({{"A", "x&#39;y"}}));
    ASSERT_EQ(reference.size(), 1u);
    EXPECT_EQ(reference[0].Message,
              "The URL contains \"&#39;\", which the page sends as typed, not as the character it stands "
              "for: type the character itself.");
}

TEST(CheckMenuTest, EveryNamedColourIsAColour) {
    // Names match in any mix of case, and system colours such as "ButtonFace" count too.
    for (const char* name : {"aliceblue", "YellowGreen", "rebeccapurple", "grey", "ButtonFace"}) {
        EXPECT_TRUE(IsCssColor(name)) << name;
    }
    // Each text fails in its own way: no digits, letters outside hex, an unclosed bracket,
    // arguments that are not numbers, two names, or a function that is no colour. The empty text
    // is not a colour here, although CheckMenu reports nothing for a blank one.
    for (const char* text : {"", "#", "#ggg", "rgb(1,2", "rgb(a,b,c)", "red blue", "url(x.png)"}) {
        EXPECT_FALSE(IsCssColor(text)) << text;
    }
}

}  // namespace
}  // namespace valtrove::core
