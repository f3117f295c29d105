/*
 * Checks the generated HTML and JavaScript byte for byte: menus go through the builders for the
 * style attribute, the select, the body code, the head code and the pages, and the results are
 * compared with literals or with pieces put together here. The builders nest and the tests lean on
 * that, since the element stands in the body code and the body code stands word for word in both
 * pages. Special characters are rewritten according to the place they stand in, so a change to one
 * rule moves the expected texts of several tests.
 */
#include "core/code_generator.h"
#include "core/menu_script.h"

#include <gtest/gtest.h>

#include <string>

namespace valtrove::core {
namespace {

// With no menu given the head code holds just one function. Its closing braces share the line of
// the eval call, and no line break follows the closing script tag.
TEST(HeadCodeTest, IsByteExact) {
    const std::string expected =
        "<script language=\"JavaScript\" type=\"text/JavaScript\">\r\n"
        "<!--\r\n"
        "function QVL_Menu(targetpage,selected){\r\n"
        "if (selected.options[selected.selectedIndex].value!=\"\"){  "
        "eval(targetpage+\".location='\"+selected.options[selected.selectedIndex].value+\"'\");}}\r\n"
        "//-->\r\n"
        "</script>";
    EXPECT_EQ(BuildHeadCode(), expected);
}

// One row of the style table; the name is printed on failure, as the rows share one EXPECT line.
struct StyleCase {
    const char* name;
    MenuStyle style;
    const char* expected;
};

// MenuStyle is filled by position, so reordering its text fields would still compile here and put,
// say, a width into the font weight.
MenuStyle Style(bool colorOn, const char* color, bool backgroundOn, const char* background, const char* width,
                const char* fontWeight) {
    return MenuStyle{colorOn, color, backgroundOn, background, width, fontWeight};
}

// Two decisions are tested: whether the attribute is written at all, and which properties go into
// it. A ticked flag, a width other than zero or a font weight that is not blank brings the
// attribute. A ticked flag with blank text adds no property, so the result can be an empty style
// attribute.
TEST(StyleAttributeTest, DecidesWhatToWrite) {
    // Properties come in a fixed order: width, colour, background, font weight, the last without a
    // blank after its semicolon. A width is trimmed only to be judged: " 100 " is a whole number
    // and becomes 100px, while " 50% " is not and keeps its blanks. Zero means the text 0 after
    // trimming, so "00" and an empty width are still written.
    const StyleCase cases[] = {
        {"defaults", MenuStyle{}, ""},
        {"flags off hide colour texts", Style(false, "red", false, "blue", "0", ""), ""},
        {"blank-padded zero width", Style(false, "", false, "", " 0 ", ""), ""},
        {"tab-padded zero width", Style(false, "", false, "", "\t0\t", ""), ""},
        {"blank font weight", Style(false, "", false, "", "0", " \t "), ""},
        {"font weight placeholder counts as blank", Style(false, "", false, "", "0", "[none]"), ""},
        {"padded placeholder counts as blank", Style(false, "", false, "", "0", " [none] "), ""},
        {"background flag with no text", Style(false, "", true, "", "0", ""), " style=\"\""},
        {"colour flag with blank text", Style(true, "  ", false, "", "0", ""), " style=\"\""},
        {"colour only", Style(true, "red", false, "", "0", ""), " style=\"color:red; \""},
        {"background only", Style(false, "", true, "#00FF00", "0", ""), " style=\"background:#00FF00; \""},
        {"colour with its flag off is left out", Style(false, "red", false, "", "120", ""),
         " style=\"width: 120px; \""},
        {"background with its flag off is left out", Style(true, "red", false, "blue", "0", ""),
         " style=\"color:red; \""},
        {"placeholder beside other properties", Style(true, "red", false, "", "0", "[none]"), " style=\"color:red; \""},
        {"empty width is not zero", Style(false, "", false, "", "", ""), " style=\"width: ; \""},
        {"width compared as text", Style(false, "", false, "", "00", ""), " style=\"width: 00; \""},
        {"whole number gets px", Style(false, "", false, "", "7", ""), " style=\"width: 7px; \""},
        {"padded whole number gets px, trimmed", Style(false, "", false, "", " 100 ", ""), " style=\"width: 100px; \""},
        {"width with a unit as typed", Style(false, "", false, "", "12.5em", ""), " style=\"width: 12.5em; \""},
        {"negative width as typed", Style(false, "", false, "", "-5", ""), " style=\"width: -5; \""},
        {"values written untrimmed", Style(true, " red ", true, "\t#FFF", " 50% ", "bold "),
         " style=\"width:  50% ; color: red ; background:\t#FFF; font-weight:bold ;\""},
        {"everything", Style(true, "#000000", true, "#FFFFFF", "150px", "700"),
         " style=\"width: 150px; color:#000000; background:#FFFFFF; font-weight:700;\""},
        // Quotes and '<' in a style text cannot end the attribute.
        {"quote and lt in colour", Style(true, "a\"b<c&d'", false, "", "0", ""),
         " style=\"color:a&quot;b&lt;c&amp;d'; \""},
        {"quote and lt in background", Style(false, "", true, "\"<", "0", ""), " style=\"background:&quot;&lt;; \""},
        {"quote and lt in width", Style(false, "", false, "", "1\"<", ""), " style=\"width: 1&quot;&lt;; \""},
        {"quote and lt in font weight", Style(false, "", false, "", "0", "<b\">"),
         " style=\"font-weight:&lt;b&quot;>;\""},
    };
    for (const StyleCase& c : cases) {
        EXPECT_EQ(BuildStyleAttribute(c.style), c.expected) << c.name;
    }
}

// One entry per case leaves a fixed frame around three varying texts: the menu name, the URL and
// the caption. The frame is checked and cut away, and the rest is compared with the short form in
// the table.
TEST(SelectElementTest, RewritesEachCharacterInEachPlace) {
    struct Case {
        const char* name;
        const char* menuName;
        const char* item;
        const char* url;
        const char* expected;  // between the handler and the closing piece
    };
    // The same character is treated differently by place. In a value, quotes and the backslash
    // become percent codes, because the script puts the value into a quoted string for eval, and
    // an entity would already be decoded by then: o'brien.html becomes o%27brien.html. In a
    // caption only the less-than sign changes, so an entity typed there keeps its meaning, while
    // in a value its ampersand is written out.
    const Case cases[] = {
        {"ordinary texts unchanged", "Nav", "A & B > C", "a.php?x=1&y=2#top",
         "name=\"Nav\" | value=\"a.php?x=1&amp;y=2#top\" selected>A & B > C<"},
        {"apostrophe in URL", "M", "O'Brien", "o'brien.html",
         "name=\"M\" | value=\"o%27brien.html\" selected>O'Brien<"},
        {"double quote in URL", "M", "Q\"", "a\"b", "name=\"M\" | value=\"a%22b\" selected>Q\"<"},
        {"backslash in URL", "M", "\\", "c:\\x\\y", "name=\"M\" | value=\"c:%5Cx%5Cy\" selected>\\<"},
        {"script in URL stays inert", "M", "X", "x';alert(1);'",
         "name=\"M\" | value=\"x%27;alert(1);%27\" selected>X<"},
        {"lt in caption", "M", "<b>a</b> <", "<u>", "name=\"M\" | value=\"<u>\" selected>&lt;b>a&lt;/b> &lt;<"},
        {"typed entities kept in captions, written out in values", "M", "&amp;&lt;", "&amp;%27",
         "name=\"M\" | value=\"&amp;amp;%27\" selected>&amp;&lt;<"},
        {"entity text cannot reach the script", "M", "I", "x&#39;+(document.title=&#39;X&#39;)+&#39;.html",
         "name=\"M\" | value=\"x&amp;#39;+(document.title=&amp;#39;X&amp;#39;)+&amp;#39;.html\" selected>I<"},
        {"quote and lt in menu name", "a\"b<c'&", "I", "u", "name=\"a&quot;b&lt;c'&amp;\" | value=\"u\" selected>I<"},
    };
    for (const Case& c : cases) {
        // Default style and options keep the text between the name and the first option constant,
        // which the fixed handler text below relies on.
        const MenuDefinition menu{c.menuName, {{c.item, c.url}}, MenuStyle{}, MenuOptions{}};
        std::string select = BuildSelectElement(menu);
        // Cut to the parts that vary: the name and the one option.
        const std::string start = "<select ";
        const std::string handler = " onChange=\"QVL_Menu('parent',this)\" >\r\n<option ";
        // Starts after the less-than sign of the closing option tag, which is why the expected
        // texts in the table end in that sign.
        const std::string end = "/option>\r\n  </select>";
        ASSERT_EQ(select.compare(0, start.size(), start), 0) << c.name;
        // Sizes are unsigned, so a result shorter than the closing piece would make the
        // subtraction below wrap round.
        ASSERT_GE(select.size(), end.size()) << c.name;
        ASSERT_EQ(select.compare(select.size() - end.size(), end.size(), end), 0) << c.name;
        select = select.substr(start.size(), select.size() - start.size() - end.size());
        const std::size_t at = select.find(handler);
        ASSERT_NE(at, std::string::npos) << c.name;
        select.replace(at, handler.size(), " | ");
        EXPECT_EQ(select, c.expected) << c.name;
        // The preview must hold the very same element, not one built by rules of its own.
        EXPECT_NE(BuildPreviewPage(menu).find(BuildSelectElement(menu)), std::string::npos) << c.name;
    }
}

// EncodedSize has to agree with what Encoded really writes in each place, since the growth
// differs. The last text has nine characters: as an option value it takes 15, because three of
// them become three characters each, and as an option text 12, because only the less-than sign
// grows, to four.
TEST(EncodedTest, SizeMatchesTheText) {
    for (const TextPlace place : {TextPlace::OptionValue, TextPlace::OptionText, TextPlace::AttributeText}) {
        for (const char* text : {"", "plain", "'\"\\<&", "<<''\"\"\\\\", "a'b\"c\\d<e"}) {
            EXPECT_EQ(EncodedSize(text, place), Encoded(text, place).size()) << text;
        }
    }
}

// The third entry puts an ampersand, quotes, an apostrophe and a backslash in the URL and tags in
// the caption, so one menu passes through the rewriting of both places.
MenuDefinition SampleMenu() {
    MenuDefinition menu;
    menu.MenuName = "Nav";
    menu.Entries = {{"[Select Item]", ""}, {"Home", "index.html"}, {"<b>A&B\"</b>", "x.php?a=1&b=\"2\"'\\"}};
    menu.Style = Style(true, "red", false, "", "150", "");
    return menu;
}

// What SampleMenu must give, also used as the middle of the expected preview page. The plain width
// 150 has become 150px. The text ends without a line break, so whatever places it adds one.
const char* const kSampleSelect =
    "<select name=\"Nav\" onChange=\"QVL_Menu('parent',this)\" style=\"width: 150px; color:red; \" >\r\n"
    "<option value=\"\" selected>[Select Item]</option>\r\n"
    "<option value=\"index.html\">Home</option>\r\n"
    "<option value=\"x.php?a=1&amp;b=%222%22%27%5C\">&lt;b>A&B\"&lt;/b></option>\r\n"
    "  </select>";

TEST(SelectElementTest, IsByteExact) {
    EXPECT_EQ(BuildSelectElement(SampleMenu()), kSampleSelect);
    // With no Go button and no link list the body code is the select alone.
    EXPECT_EQ(BuildBodyCode(SampleMenu()), kSampleSelect);
}

TEST(SelectElementTest, EmptyListWritesOneEmptySelectedOption) {
    // An empty list still yields one option, so the script's look-up of the selected option finds
    // something: an empty value, on which it does nothing.
    const MenuDefinition menu{"M", {}, MenuStyle{}, MenuOptions{}};
    EXPECT_EQ(BuildSelectElement(menu),
              "<select name=\"M\" onChange=\"QVL_Menu('parent',this)\" >\r\n"
              "<option value=\"\" selected></option>\r\n"
              "  </select>");
}

TEST(SelectElementTest, OnlyFirstOptionIsSelected) {
    // Selection goes by position, not by content: the entries without a caption or a URL are
    // written as they stand. An empty menu name likewise gives an empty name attribute rather than
    // none.
    const MenuDefinition menu{"", {{"A", "a"}, {"", "b"}, {"C", ""}}, MenuStyle{}, MenuOptions{}};
    EXPECT_EQ(BuildSelectElement(menu),
              "<select name=\"\" onChange=\"QVL_Menu('parent',this)\" >\r\n"
              "<option value=\"a\" selected>A</option>\r\n"
              "<option value=\"b\"></option>\r\n"
              "<option value=\"\">C</option>\r\n"
              "  </select>");
}

TEST(PreviewPageTest, IsByteExact) {
    // The preview's script breaks the line between the eval call and the closing braces, where
    // BuildHeadCode keeps them together, so the text is spelt out here and not taken from that
    // function.
    const std::string expected =
        std::string(
            "<html><head>\r\n"
            "<script language=\"JavaScript\" type=\"text/JavaScript\">\r\n"
            "<!--\r\n"
            "function QVL_Menu(targetpage,selected){\r\n"
            "if (selected.options[selected.selectedIndex].value!=\"\"){  "
            "eval(targetpage+\".location='\"+selected.options[selected.selectedIndex].value+\"'\");\r\n"
            "}}\r\n"
            "//-->\r\n"
            "</script>\r\n"
            "</head><body>\r\n") +
        kSampleSelect + "\r\n</body></html>";
    EXPECT_EQ(BuildPreviewPage(SampleMenu()), expected);
}

TEST(MenuOptionsTest, EachOptionWritesItsCode) {
    struct Case {
        const char* name;
        // Filled by position in the table: label, Go button text, target and the flag for going
        // back to the first option. The script-file cases add the script style and the flag for
        // the no-script links.
        MenuOptions options;
        const char* selectStart;  // up to the first option
        const char* after;        // after "  </select>"
    };
    // The rows turn on one option at a time before the last two combine them. With a Go button the
    // handler moves from the select to the button, which finds the select as its previous sibling
    // element, so no other element may come between them. Going back to the first option is
    // appended after the call, because it changes the very selection that the call reads.
    const Case cases[] = {
        {"none", MenuOptions{}, "<select name=\"M\" onChange=\"QVL_Menu('parent',this)\" >", ""},
        {"label", MenuOptions{"Pages & \"more\" <x>", "", OpenIn::Parent, false},
         "<select name=\"M\" aria-label=\"Pages &amp; &quot;more&quot; &lt;x>\" onChange=\"QVL_Menu('parent',this)\" >",
         ""},
        {"top", MenuOptions{"", "", OpenIn::Top, false}, "<select name=\"M\" onChange=\"QVL_Menu('top',this)\" >", ""},
        {"self", MenuOptions{"", "", OpenIn::Self, false}, "<select name=\"M\" onChange=\"QVL_Menu('self',this)\" >",
         ""},
        {"new window", MenuOptions{"", "", OpenIn::NewWindow, false},
         "<select name=\"M\" onChange=\"QVL_MenuOpen(this)\" >", ""},
        {"prompt again", MenuOptions{"", "", OpenIn::Parent, true},
         "<select name=\"M\" onChange=\"QVL_Menu('parent',this);this.selectedIndex=0\" >", ""},
        {"go button", MenuOptions{"", "Go", OpenIn::Parent, false}, "<select name=\"M\" >",
         "\r\n<button type=\"button\" onClick=\"QVL_Menu('parent',this.previousElementSibling)\">Go</button>"},
        {"go button, caption rewritten as an option's", MenuOptions{"", "<b>Go</b> &amp; ' \"", OpenIn::Top, true},
         "<select name=\"M\" >",
         "\r\n<button type=\"button\" onClick=\"QVL_Menu('top',this.previousElementSibling);"
         "this.previousElementSibling.selectedIndex=0\">&lt;b>Go&lt;/b> &amp; ' \"</button>"},
        {"everything", MenuOptions{"L", "Open", OpenIn::NewWindow, true}, "<select name=\"M\" aria-label=\"L\" >",
         "\r\n<button type=\"button\" onClick=\"QVL_MenuOpen(this.previousElementSibling);"
         "this.previousElementSibling.selectedIndex=0\">Open</button>"},
    };
    for (const Case& c : cases) {
        MenuDefinition menu{"M", {{"A", "a"}}, MenuStyle{}, c.options};
        // The entry is the same in each case, so the options can show only in the opening tag and
        // in what follows the closing one.
        const std::string expected =
            std::string(c.selectStart) + "\r\n<option value=\"a\" selected>A</option>\r\n  </select>" + c.after;
        EXPECT_EQ(BuildBodyCode(menu), expected) << c.name;
        const std::string page = BuildPreviewPage(menu);
        // Searching with the page's end attached proves that nothing stands between the body code
        // and the closing body tag.
        EXPECT_NE(page.find(expected + "\r\n</body></html>"), std::string::npos) << c.name;
        // Only a menu that opens new windows needs the second function.
        const bool opens = c.options.Target == OpenIn::NewWindow;
        EXPECT_EQ(BuildHeadCode(menu) == BuildHeadCode(), !opens) << c.name;
        // The argument name tells definition from call: the handlers pass this, so the text
        // searched for occurs only where the function is defined.
        EXPECT_EQ(page.find("QVL_MenuOpen(selected)") != std::string::npos, opens) << c.name;
    }
}

TEST(MenuOptionsTest, NewWindowHeadCodeAddsOneFunction) {
    MenuDefinition menu;
    menu.Options.Target = OpenIn::NewWindow;
    // The second function goes into the same script block, before the closing comment mark. It
    // hands the value to window.open as an argument instead of building script text for eval. The
    // first function stays, although this menu's handler does not call it.
    EXPECT_EQ(BuildHeadCode(menu),
              "<script language=\"JavaScript\" type=\"text/JavaScript\">\r\n"
              "<!--\r\n"
              "function QVL_Menu(targetpage,selected){\r\n"
              "if (selected.options[selected.selectedIndex].value!=\"\"){  "
              "eval(targetpage+\".location='\"+selected.options[selected.selectedIndex].value+\"'\");}}\r\n"
              "function QVL_MenuOpen(selected){\r\n"
              "if (selected.options[selected.selectedIndex].value!=\"\"){  "
              "window.open(selected.options[selected.selectedIndex].value,\"_blank\",\"noopener\");}}\r\n"
              "//-->\r\n"
              "</script>");
    EXPECT_EQ(BuildHeadCode(MenuDefinition{}), BuildHeadCode());
}

// With the script file the select and the button carry their settings as
// data- attributes: no handler and no style attribute, which a
// Content-Security-Policy would block.
TEST(ScriptFileTest, SelectAndButtonCarryDataAttributesOnly) {
    struct Case {
        const char* name;
        MenuOptions options;
        MenuStyle style;
        const char* body;
    };
    // A quote and an ampersand show that data attributes are encoded like other attributes: the
    // apostrophes of the background text stay and its ampersand is rewritten.
    const MenuStyle styled{true, "#FFF\"", true, "url('a&b.png')", "180", "bold"};
    // Values follow the rules of the style attribute with one difference: a ticked colour with
    // blank text leaves no trace here, where the inline form writes an empty style attribute. The
    // width 180 still becomes 180px, 12em stays as typed and 0 is left out. The Go button carries
    // only a mark, while the target and the prompt setting stay on the select.
    const Case cases[] = {
        {"no options, no style", MenuOptions{"", "", OpenIn::Parent, false, ScriptStyle::SeparateFile, false},
         MenuStyle{},
         "<select name=\"M\" data-menu-open=\"parent\" >\r\n<option value=\"a\" selected>A</option>\r\n  </select>"},
        {"every option and style", MenuOptions{"L&", "<Go>", OpenIn::NewWindow, true, ScriptStyle::SeparateFile, false},
         styled,
         "<select name=\"M\" aria-label=\"L&amp;\" data-menu-open=\"new\" data-menu-prompt-again=\"1\""
         " data-menu-width=\"180px\" data-menu-color=\"#FFF&quot;\" data-menu-background=\"url('a&amp;b.png')\""
         " data-menu-font-weight=\"bold\" >\r\n<option value=\"a\" selected>A</option>\r\n  </select>\r\n"
         "<button type=\"button\" data-menu-go=\"1\">&lt;Go></button>"},
        {"top, a width that is no number", MenuOptions{"", "", OpenIn::Top, false, ScriptStyle::SeparateFile, false},
         MenuStyle{false, "", false, "", "12em", ""},
         "<select name=\"M\" data-menu-open=\"top\" data-menu-width=\"12em\" >\r\n"
         "<option value=\"a\" selected>A</option>\r\n  </select>"},
        {"self, ticked colour without text", MenuOptions{"", "", OpenIn::Self, false, ScriptStyle::SeparateFile, false},
         MenuStyle{true, " ", false, "", "0", ""},
         "<select name=\"M\" data-menu-open=\"self\" >\r\n<option value=\"a\" selected>A</option>\r\n  </select>"},
    };
    for (const Case& c : cases) {
        const MenuDefinition menu{"M", {{"A", "a"}}, c.style, c.options};
        EXPECT_EQ(BuildBodyCode(menu), c.body) << c.name;
        EXPECT_EQ(BuildHeadCode(menu), "<script src=\"valtrove-menu.js\" defer></script>") << c.name;
        // The body code is the two parts joined by one line break, which is written only if there
        // is a button.
        EXPECT_EQ(BuildSelect(menu) + (c.options.GoButtonText.empty() ? "" : "\r\n" + BuildGoButton(menu)),
                  BuildBodyCode(menu))
            << c.name;
        // The preview works without the file: it carries the file's text.
        const std::string page = BuildPreviewPage(menu);
        // No line break is added after the script text. The whole page is compared, so a reference
        // to the script file left in the head would fail here.
        EXPECT_EQ(page, "<html><head>\r\n<script>\r\n" + std::string(MenuScriptText()) +
                            "</script>\r\n</head><body>\r\n" + c.body + "\r\n</body></html>")
            << c.name;
    }
    MenuDefinition menu;
    menu.Options.Script = ScriptStyle::SeparateFile;
    // The address is attribute text: its ampersand and quotes become entities, while blanks and
    // slashes stay.
    EXPECT_EQ(BuildHeadCode(menu, "../js/a&b \"x\"/valtrove-menu.js"),
              "<script src=\"../js/a&amp;b &quot;x&quot;/valtrove-menu.js\" defer></script>");
    // A menu in the page keeps its head code, whatever address is given.
    EXPECT_EQ(BuildHeadCode(MenuDefinition{}, "x.js"), BuildHeadCode());
}

TEST(NoScriptListTest, OneLinkPerEntryWithAUrl) {
    // Six entries give four links, as the empty URL and the one made of blanks are passed over.
    // The entry without a caption shows its URL as the link text, so the link still has something
    // to click.
    MenuDefinition menu{"M",
                        {{"[Select Item]", ""},
                         {"Home", "index.html"},
                         {"Blank", "  "},
                         {"Fish & <Chips>", "shop.php?a=1&b='2'"},
                         {"", "no-caption.html?x=\"1\""},
                         {"Odd", "a <b>|{x}.html?p=100%&q=%41#frag#ment"}},
                        MenuStyle{},
                        MenuOptions{}};
    EXPECT_EQ(BuildNoScriptList(menu), "") << "off by default";
    menu.Options.NoScriptLinks = true;
    // A link's address is encoded further than an option value: blanks, angle brackets, braces and
    // the bar become percent codes too. In the last link the percent sign of 100% starts no
    // two-digit code and becomes %25, while %41 is kept. The first number sign begins the fragment
    // and stays; the second becomes %23.
    const std::string links =
        "<li><a href=\"index.html\">Home</a></li>\r\n"
        "<li><a href=\"shop.php?a=1&amp;b=%272%27\">Fish & &lt;Chips></a></li>\r\n"
        "<li><a href=\"no-caption.html?x=%221%22\">no-caption.html?x=&quot;1&quot;</a></li>\r\n"
        "<li><a href=\"a%20%3Cb%3E%7C%7Bx%7D.html?p=100%25&amp;q=%41#frag%23ment\">Odd</a></li>\r\n";
    EXPECT_EQ(BuildNoScriptList(menu), "<noscript><ul>\r\n" + links + "</ul></noscript>");
    menu.Options.Label = "Site \"pages\"";
    const std::string list = "<noscript><ul aria-label=\"Site &quot;pages&quot;\">\r\n" + links + "</ul></noscript>";
    EXPECT_EQ(BuildNoScriptList(menu), list);
    // After the select and the Go button, in the body code and the preview.
    menu.Options.GoButtonText = "Go";
    // BuildSelectElement brings the Go button with it, so the list lands behind the button and the
    // button keeps the select as its direct neighbour.
    EXPECT_EQ(BuildBodyCode(menu), BuildSelectElement(menu) + "\r\n" + list);
    EXPECT_NE(BuildPreviewPage(menu).find(BuildBodyCode(menu) + "\r\n</body></html>"), std::string::npos);
    menu.Entries.clear();
    // With the entries gone the list is written empty, not dropped: the flag alone decides whether
    // it appears.
    EXPECT_EQ(BuildNoScriptList(menu), "<noscript><ul aria-label=\"Site &quot;pages&quot;\">\r\n</ul></noscript>");
}

// Long texts are written whole, in the places they stand.
TEST(SelectElementTest, LongTextsAreWrittenWhole) {
    // The characters to rewrite stand behind a long plain run, and nine letters follow them. A
    // writer that copied only part of the run or miscounted its room would lose this end.
    const std::string longUrl = std::string(40000, 'u') + "&'" + std::string(9, 'v');
    const std::string longItem = std::string(70000, 'i') + "<";
    // The long entry stands between two short ones, so the one after it shows that writing goes on
    // at the right place.
    MenuDefinition menu{std::string(30000, 'n') + "\"",
                        {{"A", "a&b"}, {longItem, longUrl}, {"B", "b"}},
                        MenuStyle{},
                        MenuOptions{std::string(20000, 'l') + "&", "", OpenIn::Parent, false}};
    const std::string expected =
        "<select name=\"" + std::string(30000, 'n') + "&quot;\" aria-label=\"" + std::string(20000, 'l') +
        "&amp;\" onChange=\"QVL_Menu('parent',this)\" >\r\n"
        "<option value=\"a&amp;b\" selected>A</option>\r\n"
        "<option value=\"" +
        std::string(40000, 'u') + "&amp;%27" + std::string(9, 'v') + "\">" + std::string(70000, 'i') +
        "&lt;</option>\r\n"
        "<option value=\"b\">B</option>\r\n  </select>";
    EXPECT_EQ(BuildSelectElement(menu), expected);
}

// The writer copies texts in chunks; a special byte at any place of a text
// of any length is rewritten all the same.
TEST(SelectElementTest, SpecialBytesAtEveryPlaceOfShortAndLongTexts) {
    // A plain model of both rules, one character at a time and without the code under test, so a
    // mistake in the chunked copying cannot slip into the expected text as well.
    const auto naive = [](const std::string& text, bool value) {
        std::string out;
        for (const char c : text) {
            if (value) {
                out += c == '\''   ? "%27"
                       : c == '"'  ? "%22"
                       : c == '\\' ? "%5C"
                       : c == '&'  ? "&amp;"
                                   : std::string(1, c);
            } else {
                out += c == '<' ? std::string("&lt;") : std::string(1, c);
            }
        }
        return out;
    };
    for (std::size_t length = 0; length <= 40; ++length) {
        // One step past the last index gives a text without a special character, and lets the
        // empty text take part.
        for (std::size_t at = 0; at <= length; ++at) {
            for (const char special : {'\'', '"', '\\', '&', '<'}) {
                std::string text(length, 'x');
                // A second special byte goes to the same distance from the end: length 5 and place
                // 1 give places 1 and 3, and place 2 hits the middle twice. If the place equals
                // the length, the mirrored index would wrap below zero, hence the guard.
                if (at < length) {
                    text[at] = special;
                    text[length - 1 - at] = special;
                }
                const MenuDefinition menu{"M", {{text, text}}, MenuStyle{}, MenuOptions{}};
                const std::string expected =
                    "<option value=\"" + naive(text, true) + "\" selected>" + naive(text, false) + "</option>";
                EXPECT_NE(BuildSelectElement(menu).find(expected), std::string::npos) << text;
            }
        }
    }
}

// Output reserved for the plain sizes grows while it is written when many
// entries are full of characters to rewrite; every option comes out whole.
TEST(SelectElementTest, ManyRewrittenEntriesGrowTheOutputWhole) {
    MenuDefinition menu{"M", {}, MenuStyle{}, MenuOptions{}};
    std::string expected = "<select name=\"M\" onChange=\"QVL_Menu('parent',this)\" >\r\n";
    for (int i = 0; i < 20000; ++i) {
        // Up to 299 ampersands, which grow to five bytes each in a value, or less-than signs,
        // which grow to four in a caption. The number makes the entries differ: entry 3 is &&&3
        // followed by both quotes.
        const std::string text = std::string(std::size_t(i % 300), (i % 2) ? '&' : '<') + std::to_string(i) + "\"'";
        menu.Entries.push_back({text, text});
        // Encoded supplies the expected pieces, so this tests their assembly and the growing
        // output; the rewriting itself is checked against literals in other tests.
        expected += "<option value=\"" + Encoded(text, TextPlace::OptionValue) + (i == 0 ? "\" selected>" : "\">") +
                    Encoded(text, TextPlace::OptionText) + "</option>\r\n";
    }
    expected += "  </select>";
    EXPECT_EQ(BuildSelectElement(menu), expected);
}

// The room reserved is guessed from a few entries; long texts between the
// ones read (here the second entry, in both the preview page and the
// element) are written whole all the same.
TEST(SelectElementTest, TextsLongerThanTheEntriesReadAreWrittenWhole) {
    MenuDefinition menu{"M", std::vector<MenuEntry>(1000, MenuEntry{"a", "b"}), MenuStyle{}, MenuOptions{}};
    // Once rewritten, this caption needs 400,000 bytes and this URL 600,000, far beyond what the
    // one-letter neighbours suggest.
    menu.Entries[1] = {std::string(100000, '<'), std::string(200000, '"')};
    std::string options;
    for (std::size_t i = 0; i < menu.Entries.size(); ++i) {
        const MenuEntry& entry = menu.Entries[i];
        options += "<option value=\"" + Encoded(entry.URL, TextPlace::OptionValue) + (i == 0 ? "\" selected>" : "\">") +
                   Encoded(entry.Item, TextPlace::OptionText) + "</option>\r\n";
    }
    const std::string select = BuildSelectElement(menu);
    EXPECT_EQ(select, "<select name=\"M\" onChange=\"QVL_Menu('parent',this)\" >\r\n" + options + "  </select>");
    const std::string page = BuildPreviewPage(menu);
    EXPECT_NE(page.find(select + "\r\n"), std::string::npos);
}

TEST(Html5PageTest, IsByteExactWithTheCodeInHeadAndBody) {
    MenuDefinition menu;
    menu.Options.Target = OpenIn::NewWindow;
    menu.Options.GoButtonText = "Go";
    // Only the frame is spelt out, as the two builders have byte-exact tests of their own. Their
    // texts end without a line break, so the frame supplies one after each.
    EXPECT_EQ(BuildHtml5Page(menu),
              "<!DOCTYPE html>\r\n"
              "<html lang=\"en\">\r\n"
              "<head>\r\n"
              "<meta charset=\"utf-8\">\r\n"
              "<title>Untitled Document</title>\r\n" +
                  BuildHeadCode(menu) +
                  "\r\n"
                  "</head>\r\n"
                  "<body>\r\n" +
                  BuildBodyCode(menu) +
                  "\r\n"
                  "</body>\r\n"
                  "</html>\r\n");
    // The preview page keeps its own bytes.
    EXPECT_TRUE(BuildPreviewPage(MenuDefinition{}).starts_with("<html><head>\r\n"));
}

// All 256 byte values go through as caption and as URL. A zero byte must not end a text, so
// lengths have to rule and not terminators, and bytes above 127 pass singly without being checked
// as UTF-8.
TEST(PreviewPageTest, CarriesEveryOtherByteOfTheEntries) {
    std::string bytes;
    std::string value;
    std::string text;
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        bytes += c;
        value += c == '\'' ? "%27" : c == '"' ? "%22" : c == '\\' ? "%5C" : c == '&' ? "&amp;" : std::string(1, c);
        text += c == '<' ? std::string("&lt;") : std::string(1, c);
    }
    MenuDefinition menu;
    menu.Entries = {{bytes, bytes}};
    const std::string page = BuildPreviewPage(menu);
    const std::string option = "<option value=\"" + value + "\" selected>" + text + "</option>\r\n";
    EXPECT_NE(page.find(option), std::string::npos);
}

}  // namespace
}  // namespace valtrove::core
