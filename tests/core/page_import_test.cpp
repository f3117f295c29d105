/*
 * Checks that menus can be read back out of HTML pages, both generated and written by hand. One
 * path goes in a circle: a MenuDefinition becomes page code through the generator, MenusFromPage
 * turns that page into PageMenu records, and generating again must give the same code. The other
 * path starts from literal HTML and compares the fields that were read. In several tests
 * MenusFromWholePage is the yardstick: for the same page it has to yield the same menus in the
 * same order. The small functions at the top build the definitions and texts that the cases need.
 */
#include "core/page_import.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/code_generator.h"

namespace valtrove::core {
namespace {

using namespace std::string_view_literals;

// Leaves the options at their defaults; cases about options wrap the result in WithOptions.
MenuDefinition Menu(std::string name, std::vector<MenuEntry> entries, MenuStyle style = {}) {
    return MenuDefinition{std::move(name), std::move(entries), std::move(style), MenuOptions{}};
}

// Replaces the options as a whole. Script and NoScriptLinks are not given here and so take their
// defaults, which the round-trip test then overwrites on each pass.
MenuDefinition WithOptions(MenuDefinition menu, std::string label, std::string goButton, OpenIn target, bool again) {
    menu.Options = MenuOptions{std::move(label), std::move(goButton), target, again};
    return menu;
}

// A tick is independent of its text, so a case can give a colour with the tick off, or a tick with
// no colour.
MenuStyle Style(bool colorOn, const char* color, bool backgroundOn, const char* background, const char* width,
                const char* fontWeight) {
    return MenuStyle{colorOn, color, backgroundOn, background, width, fontWeight};
}

// Gives the 95 characters from blank (32) to ~ (126), each once and in order.
std::string PrintableAscii() {
    std::string text;
    // The last increment takes c to 127, which still fits a signed char, so the loop ends.
    for (char c = ' '; c <= '~'; ++c) {
        text += c;
    }
    return text;
}

std::string PrintableWithout(char left) {
    std::string text = PrintableAscii();
    // Each character occurs once, so erasing one leaves the other 94. A character outside the
    // printable range would not be found, and erase would then throw std::out_of_range.
    text.erase(text.find(left), 1);
    return text;
}

TEST(PageImportTest, GeneratedMenusComeBackByteForByte) {
    struct Case {
        const char* name;
        MenuDefinition menu;
    };
    // Many rows use text that means something in HTML, in a style or in a script call: quotes,
    // angle brackets, ampersands, backslashes, semicolons and entities typed as such. The width
    // rows set a plain number beside padded numbers, zeros, a typed px and no width at all. The
    // eight-bit row mixes UTF-8 with a lone byte E9, which is not valid UTF-8 and still has to
    // survive; its literal is split after 9F because the following e would otherwise be read as
    // another hex digit.
    const Case cases[] = {
        {"default menu", MenuDefinition{}},
        {"no entries", Menu("Empty", {})},
        {"empty captions and URLs", Menu("M", {{"", ""}, {"", "a.html"}, {"B", ""}, {"", ""}})},
        {"typed entities",
         Menu("M&amp;N", {{"A &amp; B &lt;c&gt; &nbsp;", "x.php?a=1&amp;b=2"}, {"&#60;&#x3C;", "%27%22&quot;"}},
              Style(true, "&quot;red", false, "", "0", ""))},
        {"apostrophe in URL", Menu("M", {{"O'Brien", "o'brien.html"}, {"x", "x';alert(1);'"}})},
        {"every special character",
         Menu("a\"b<c'd&e>", {{"<b>\"'\\&</b>", "\"'\\<&>"}}, Style(true, "a\"<b", true, "\"<&", "1\"<", "<b\"x"))},
        // A style value ends at its ";", as a browser reads it.
        {"all printable characters",
         Menu(PrintableAscii(), {{PrintableAscii(), PrintableAscii()}},
              Style(true, PrintableWithout(';').c_str(), true, PrintableWithout(';').c_str(),
                    PrintableWithout(';').c_str(), PrintableWithout(';').c_str()))},
        {"blanks and tabs kept",
         Menu(" M ", {{"  A\t B ", " a b "}}, Style(true, " red ", true, "\tblue", " 50% ", " bold "))},
        {"eight-bit text", Menu("Men\xC3\xBC", {{"Gr\xC3\xB6\xC3\x9F"
                                                 "e \xE2\x80\x93 caf\xE9",
                                                 "caf\xE9.html"}})},
        {"whole width gets px", Menu("M", {{"A", "a"}}, Style(false, "", false, "", "200", "700"))},
        {"padded whole width", Menu("M", {{"A", "a"}}, Style(false, "", false, "", " 200 ", ""))},
        {"width as typed", Menu("M", {{"A", "a"}}, Style(false, "", false, "", " 200px", ""))},
        {"zero widths", Menu("M", {{"A", "a"}}, Style(false, "", false, "", "0px", ""))},
        {"double zero width", Menu("M", {{"A", "a"}}, Style(false, "", false, "", "00", ""))},
        {"empty width", Menu("M", {{"A", "a"}}, Style(false, "", false, "", "", ""))},
        {"ticks without colours", Menu("M", {{"A", "a"}}, Style(true, "", true, " ", "0", ""))},
        {"colours with ticks off", Menu("M", {{"A", "a"}}, Style(false, "red", false, "blue", "12", ""))},
        {"font weight placeholder", Menu("M", {{"A", "a"}}, Style(true, "red", false, "", "0", "[none]"))},
        {"everything", Menu("Nav", {{"[Select Item]", ""}, {"Home", "index.html"}, {"Search", "find.php?q=x"}},
                            Style(true, "#000000", true, "rgb(1, 2, 3)", "150", "bold"))},
        {"semicolons in values", Menu("M", {{"a;b", "a;b"}}, Style(true, "red&amp;", false, "", "0", ""))},
        {"typed entity after an ampersand",
         Menu("M", {{"A", "a"}}, Style(true, "&quot;red&amp;x", false, "", "0", ""))},
        {"label", WithOptions(Menu("M", {{"A", "a"}}), "Main \"pages\" & <more>", "", OpenIn::Parent, false)},
        {"go button", WithOptions(Menu("M", {{"A", "a"}}), "", "Go", OpenIn::Parent, false)},
        {"go button with markup characters",
         WithOptions(Menu("M", {{"A", "a"}}), "L", "<Go> &amp; \"on\"", OpenIn::Top, true)},
        {"top", WithOptions(Menu("M", {{"A", "a"}}), "", "", OpenIn::Top, false)},
        {"self, prompt again", WithOptions(Menu("M", {{"A", "a"}}), "", "", OpenIn::Self, true)},
        {"new window", WithOptions(Menu("M", {{"A", "a"}}), "", "", OpenIn::NewWindow, false)},
        {"new window from a button, prompt again",
         WithOptions(Menu("M", {{"A", "a"}}, Style(true, "red", false, "", "120", "")), "Choose", "Open",
                     OpenIn::NewWindow, true)},
    };
    // Every case in every form: inline, in the script file, each with and
    // without the noscript list.
    for (const Case& c : cases) {
        for (const ScriptStyle script : {ScriptStyle::InPage, ScriptStyle::SeparateFile}) {
            for (const bool links : {false, true}) {
                MenuDefinition menu = c.menu;
                // Both settings are forced on each pass, so a row is tried in 2 x 2 forms whatever
                // its own options say about them.
                menu.Options.Script = script;
                menu.Options.NoScriptLinks = links;
                // All passes fail at the same lines, so the trace has to tell which row and form
                // was at work.
                SCOPED_TRACE(testing::Message()
                             << c.name << (script == ScriptStyle::SeparateFile ? ", script file" : "")
                             << (links ? ", noscript links" : ""));
                const std::string body = BuildBodyCode(menu);
                // The same body is read from two surroundings: the preview page, and a bare page
                // built here with the menu inside a paragraph. That makes 8 pages for each row.
                // Each must hold exactly one menu, so neither the head code nor the noscript list
                // may be taken for another.
                for (const std::string& page :
                     {BuildPreviewPage(menu), "<!DOCTYPE html>\n<html><head>" + BuildHeadCode(menu) +
                                                  "</head><body>\n<p>" + body + "</p></body></html>"}) {
                    const std::vector<PageMenu> menus = MenusFromPage(page);
                    ASSERT_EQ(menus.size(), 1u);
                    // Compares generated code and not the definitions, because different
                    // definitions can write the same code: an apostrophe in a URL is read back as
                    // %27, and that must give the same text again.
                    EXPECT_EQ(BuildBodyCode(menus[0].Menu), body);
                    EXPECT_EQ(menus[0].Menu.Options, menu.Options);
                    EXPECT_EQ(MenusFromWholePage(page)[0].Menu, menus[0].Menu);
                    // A menu without entries is still read as one option, so 0 entries go with a
                    // count of 1.
                    EXPECT_EQ(menus[0].OptionCount, menu.Entries.empty() ? 1u : menu.Entries.size());
                }
            }
        }
    }
}

// The script file's form read back: the settings from the data- attributes,
// the Go button only where it carries data-menu-go, the noscript list only
// right after the menu.
TEST(PageImportTest, ReadsTheScriptFilesForm) {
    // Three menus: the first has valid data- attributes, the second has values that are not
    // recognised, and the third is in the inline form with a QVL_Menu call.
    const std::string page =
        "<select name=a data-menu-open=top data-menu-prompt-again=\"1\" data-menu-width=\"120px\" "
        "data-menu-color=\"&quot;red\" data-menu-font-weight=\"bold\"><option value=x>X</select>\n"
        "<button type=button data-menu-go=\"1\">Go &amp; see</button>\n<noscript><ul><li><a "
        "href=x>X</a></li></ul></noscript>\n"
        "<select name=b data-menu-open=sideways data-menu-prompt-again=yes></select><button>Not ours</button>"
        "<noscript>Not after the menu</noscript>\n"
        "<select name=c onchange=\"QVL_Menu('self',this)\"></select> <noscript><p>Any noscript</p></noscript>\n";
    const std::vector<PageMenu> menus = MenusFromPage(page);
    ASSERT_EQ(menus.size(), 3u);
    // The button caption keeps its &amp; as the page has it. Only line breaks and the menu's own
    // Go button stand between this select and the noscript, so the list still counts as the
    // menu's.
    EXPECT_EQ(menus[0].Menu.Options,
              (MenuOptions{"", "Go &amp; see", OpenIn::Top, true, ScriptStyle::SeparateFile, true}));
    // Attribute values are decoded and the width loses its px, so 120px becomes 120. A colour
    // attribute also sets its tick, and the missing background attribute leaves that tick off.
    EXPECT_EQ(menus[0].Menu.Style, Style(true, "\"red", false, "", "120", "bold"));
    // The target sideways is unknown and falls back to Parent, and yes does not count as the 1
    // that turns the prompt on. The data- attributes still mark the script file's form. The
    // foreign button stands between the menu and the noscript, so the noscript is not the menu's
    // either.
    EXPECT_EQ(menus[1].Menu.Options, (MenuOptions{"", "", OpenIn::Parent, false, ScriptStyle::SeparateFile, false}));
    // With no data- attribute the onchange call decides: self gives Self and the in-page form. The
    // noscript counts although it holds a paragraph instead of a list.
    EXPECT_EQ(menus[2].Menu.Options, (MenuOptions{"", "", OpenIn::Self, false, ScriptStyle::InPage, true}));
    const std::vector<PageMenu> whole = MenusFromWholePage(page);
    // The size is asserted first because the loop indexes both lists.
    ASSERT_EQ(whole.size(), menus.size());
    for (std::size_t i = 0; i < whole.size(); ++i) {
        EXPECT_EQ(whole[i].Menu, menus[i].Menu) << i;
    }
}

// Looks at the fields themselves, since equal generated code does not prove equal fields. Markup
// characters have to come back plain, while an entity typed in a caption stays an entity.
TEST(PageImportTest, TextsComeBackAsTyped) {
    const MenuDefinition menu =
        Menu("N\"<", {{"a<b &amp;", "o'brien.html"}}, Style(true, "x\"<", false, "", "200", ""));
    const std::vector<PageMenu> menus = MenusFromPage(BuildPreviewPage(menu));
    ASSERT_EQ(menus.size(), 1u);
    const MenuDefinition& back = menus[0].Menu;
    EXPECT_EQ(back.MenuName, "N\"<");
    ASSERT_EQ(back.Entries.size(), 1u);
    EXPECT_EQ(back.Entries[0].Item, "a<b &amp;");
    EXPECT_EQ(back.Entries[0].URL, "o%27brien.html");  // the page's own text
    EXPECT_TRUE(back.Style.ColorEnabled);
    EXPECT_EQ(back.Style.Color, "x\"<");
    EXPECT_FALSE(back.Style.BackgroundEnabled);
    // The typed number comes back without a unit.
    EXPECT_EQ(back.Style.Width, "200");
    EXPECT_EQ(back.Style.FontWeight, "");
}

TEST(PageImportTest, ReadsAHandWrittenPage) {
    // Loose HTML as people write it: names in mixed case, values in single quotes or in none,
    // options without end tags, an optgroup, and a table left open. The selects in the comment and
    // in the script string are only text, so three of the five are menus.
    const std::string page =
        "<!-- <select name=\"commented\"><option>x</option></select> -->\n"
        "<HTML><Head><TITLE>Links</TITLE>\n"
        "<script>var s = '<select name=\"scripted\">';</script></Head>\n"
        "<BODY>\n"
        "<form>\n"
        "  <SELECT NAME='Go'   onchange=\"go(this)\"\n"
        "     STYLE=\"Width:200PX ;COLOR : Navy;\n  background: url(x.png) #fff ; FONT-WEIGHT: 600\">\n"
        "    <OPTION VALUE=\"\" SELECTED>  Choose one\n"
        "    <OPTION value=a.html>A &amp; B</OPTION>\n"
        "    <optgroup label=\"More\">\n"
        "      <option value='b.html?x=1&amp;y=%20'>B\n          second line</option>\n"
        "    </optgroup>\n"
        "    <option>No value</option>\n"
        "  </SELECT>\n"
        "</form>\n"
        "<table><tr><td><select name=second style=WIDTH:120px><option value=1>One<option value=2>Two</select>\n"
        "<select></select>\n"
        "</BODY></HTML>\n";
    const std::vector<PageMenu> menus = MenusFromPage(page);
    ASSERT_EQ(menus.size(), 3u);
    EXPECT_EQ(menus[0].Menu.MenuName, "Go");
    // The optgroup is not an option itself, but the one inside it joins the rest: Choose one, A &
    // B, B second line and No value make 4.
    EXPECT_EQ(menus[0].OptionCount, 4u);
    // Writing the menu out again shows what was read. Style names match in any case, while values
    // keep their own case and trailing blank, as 200PX does. The line break and indent inside the
    // third caption shrink to one blank; the break after Choose one is dropped, but the two blanks
    // before it stay. An option without a value gets an empty URL, not its caption. The page's own
    // go(this) is not kept, and the QVL_Menu call takes its place.
    EXPECT_EQ(BuildBodyCode(menus[0].Menu),
              "<select name=\"Go\" onChange=\"QVL_Menu('parent',this)\" style=\"width: 200PX ; "
              "color: Navy; background: url(x.png) #fff ; font-weight: 600;\" >\r\n"
              "<option value=\"\" selected>  Choose one</option>\r\n"
              "<option value=\"a.html\">A &amp; B</option>\r\n"
              "<option value=\"b.html?x=1&amp;y=%20\">B second line</option>\r\n"
              "<option value=\"\">No value</option>\r\n"
              "  </select>");
    EXPECT_EQ(menus[1].Menu.MenuName, "second");
    EXPECT_EQ(menus[1].OptionCount, 2u);
    EXPECT_EQ(menus[1].Menu.Entries[1].Item, "Two");
    EXPECT_EQ(menus[1].Menu.Entries[1].URL, "2");
    // Here the px is taken off, whereas 200PX with its trailing blank was written back whole.
    EXPECT_EQ(menus[1].Menu.Style.Width, "120");
    EXPECT_FALSE(menus[1].Menu.Style.ColorEnabled);
    // An empty select is still a menu, with no name and a count of 0.
    EXPECT_EQ(menus[2].Menu.MenuName, "");
    EXPECT_EQ(menus[2].OptionCount, 0u);
}

TEST(PageImportTest, CaptionsLeaveOutMarkupInsideAnOption) {
    const std::string page =
        "<select name=m><option value=a>Fish <b>Chips</b></option>"
        "<option value=\"b&amp;c\">Tea &amp; <i class=x>Cake</i> &lt;3 %20</option></select>";
    const std::vector<PageMenu> menus = MenusFromPage(page);
    ASSERT_EQ(menus.size(), 1u);
    ASSERT_EQ(menus[0].Menu.Entries.size(), 2u);
    // The tags inside the option go and their text stays.
    EXPECT_EQ(menus[0].Menu.Entries[0].Item, "Fish Chips");
    // In a caption &lt; is decoded but &amp; stays as written. In a value &amp; is decoded too, so
    // b&amp;c gives b&c. The %20 is left alone, as it is not an entity.
    EXPECT_EQ(menus[0].Menu.Entries[1].Item, "Tea &amp; Cake <3 %20");
    EXPECT_EQ(menus[0].Menu.Entries[1].URL, "b&c");
}

TEST(PageImportTest, OptionsComeOnlyFromTheCodeThisProgramWrites) {
    // Menu a has a complete QVL_Menu handler, b and d carry code of another kind, c has a button
    // with a known call, and e has such a button too, but with text in between.
    const std::string page =
        "<select name=a aria-label=\"Pick &amp; go\" onchange=\"QVL_Menu('top',this);this.selectedIndex=0\">"
        "</select>\n"
        "<select name=b onchange=\"go(this)\"></select>\n"
        "<select name=c></select> <button type=button onclick=\"QVL_MenuOpen(this.previousElementSibling)\">"
        "Go &amp; see</button>\n"
        "<select name=d></select> <button onclick=\"alert(1)\">Not ours</button>\n"
        "<select name=e></select> text <button onclick=\"QVL_Menu('parent',this.previousElementSibling)\">"
        "Far</button>\n";
    const std::vector<PageMenu> menus = MenusFromPage(page);
    ASSERT_EQ(menus.size(), 5u);
    // The label is decoded, unlike a button caption. The target comes from the word in the call,
    // and setting selectedIndex back to 0 is read as the prompt-again option.
    EXPECT_EQ(menus[0].Menu.Options, (MenuOptions{"Pick & go", "", OpenIn::Top, true}));
    EXPECT_EQ(menus[1].Menu.Options, MenuOptions{});
    // The select has no handler of its own, so the target comes from the button's call:
    // QVL_MenuOpen stands for a new window.
    EXPECT_EQ(menus[2].Menu.Options, (MenuOptions{"", "Go &amp; see", OpenIn::NewWindow, false}));
    EXPECT_EQ(menus[3].Menu.Options, MenuOptions{});
    // The word between the select and the button breaks the link between them, so the button's
    // caption is ignored although its call is a known one.
    EXPECT_EQ(menus[4].Menu.Options, MenuOptions{});
    const std::vector<PageMenu> whole = MenusFromWholePage(page);
    ASSERT_EQ(whole.size(), menus.size());
    for (std::size_t i = 0; i < whole.size(); ++i) {
        EXPECT_EQ(whole[i].Menu, menus[i].Menu) << i;
    }
}

TEST(PageImportTest, PagesWithoutSelectGiveNothing) {
    // Inside a comment or a textarea a select is only text, and inside svg it is an SVG element,
    // not an HTML one.
    for (const char* page :
         {"", "<p>Hello</p>", "<!-- <select></select> -->", "<textarea><select><option>x</option></select></textarea>",
          "\xFF\xFE\x00<select", "<svg><select/></svg>"}) {
        EXPECT_TRUE(MenusFromPage(page).empty()) << page;
    }
}

// Pages whose menus could be misread when only the select elements' own
// source is parsed: the quick reading must agree with a parse of the whole
// page, and the count says which menus a browser sees.
TEST(PageImportTest, QuickReadingAgreesWithTheWholePage) {
    struct Case {
        // A view and not a C string, because the rows with the sv suffix hold NUL bytes, at which
        // a C string would end.
        std::string_view page;
        // This is not how often select occurs in the text. In the row with outer and inner, the
        // second start tag only closes the first menu, so the pair counts as 1.
        std::size_t menus;
    };
    // The early rows put select where it is only text: in comments, scripts, textarea, title,
    // style and iframe, and in attribute values. A comment can be closed right in its opening, so
    // the select after it counts; --! followed by > closes one too, but --!- does not. After
    // plaintext everything is text, and an attribute quote that is never closed swallows the rest
    // of the page, so both give 0. A select directly in svg is not HTML, but one under mi in math
    // is. Later rows vary what stands between a menu and its button or noscript.
    const Case cases[] = {
        {"<!-- <select name=a><option>x</option></select> --><select name=b><option value=1>y</select>", 1},
        {"<!--><select name=a><option>1</select><!---><select name=b></select>", 2},
        {"<!-- --!><select name=a><option>1</select> <!-- --!-> <select name=c></select> -->", 1},
        {"<script>var s = '<select name=x></select>';</script><select name=y><option>1</select>", 1},
        {"<script><!--<script></script><select name=hidden></select></script>"
         "<select name=seen><option>1</select>",
         1},
        {"<script><!-- </script><select name=a><option>1</select>", 1},
        {"<textarea><select name=t></select></textarea><title><select></title>"
         "<style>select{}<select></style><select name=u><option>2</select>",
         1},
        {"<iframe><select></select></iframe><noframes><select></select></noframes>"
         "<xmp><select></select></xmp><noembed><select></noembed><select name=v></select>",
         1},
        {"<a title=\"<select name=q>\" href='>'>x</a><div class=a<select>b</div>"
         "<select name=\"a>b\"><option value='x>y' label=\"</select>\">c</option></select>",
         1},
        {"<p a=b=<select>c <select name=a/><option>1</select >x</select foo=\"</select>\">", 1},
        {"<SELECT NAME=Up STYLE=\"width: 9px; \"><OPTGROUP><OPTION VALUE=a>A</OPTGROUP></SELECT>", 1},
        {"<table><tr><td><select name=cell><option>1</select></td></tr></table>", 1},
        {"<table><select name=foster><option>1</select><tr><td>x</table>", 1},
        {"<table><tr><td><select name=t><option>1<table><option>2</select></table>", 1},
        {"<select name=early><option>a<td>b</select><option>c</select>", 1},
        {"<select name=outer><option>1<select name=inner><option>2</select>", 1},
        {"<select name=open><option>1", 1},
        {"<select name=s><option>1<input><option>2</select>", 1},
        {"<select><style><option>in style</option></style></select>", 1},
        {"<select><script>document.write('</select>')</script><option>after</select>", 1},
        {"<select name=a><!-- </select> --><option>1</select>", 1},
        {"<svg><select name=svg></select></svg><select name=html></select>", 1},
        {"<math><mi><select name=m></select></mi></math>", 1},
        {"<noscript><select name=n><option>1</select></noscript>", 1},
        {"<template><select name=t><option>1</select></template>", 1},
        {"<plaintext><select name=p></select>", 0},
        {"<frameset><select name=f></select></frameset>", 0},
        {"<?php echo \"<select name=x>\"; ?><select name=y></select>", 1},
        {"<!DOCTYPE html \"<select>\"><select name=d></select><![CDATA[<select>]]></select>", 1},
        {"</ <select name=z></select><select name=y></select>", 1},
        {"<select name=\"unterminated></select>", 0},
        {"<select name=a><option>\xFF\xFE\0x</select><select name=b></select>"sv, 2},
        {"<select name=a></select>\r\n<button onclick=\"QVL_Menu('self',this.previousElementSibling)\">Go</button>", 1},
        {"<select name=a></select><button onclick=\"QVL_Menu('top',this.previousElementSibling)\">G<b>o</b></button>",
         1},
        {"<select name=a></select><button onclick=\"QVL_Menu('top',this.previousElementSibling)\">unended", 1},
        {"<select name=a></select><buttonx>x</buttonx><button>y</button>", 1},
        {"<table><select name=a></select><button onclick=\"QVL_Menu('top',this.previousElementSibling)\">Go</button>"
         "<tr><td>x</table>",
         1},
        {"<select name=a><option>Fish <b>Chips</b><option>Tea <!-- x --> Cake</select>", 1},
        // A noscript after a menu: read with it where it holds a list of
        // links, by the whole parse where it holds more or a link may move it.
        {"<select name=a></select>\n<noscript><ul><li><a href=x>x</a></li></ul></noscript>", 1},
        {"<select name=a></select><noscript><ul><li><a href=x>x</a></li></ul></noscript><select name=b></select>", 2},
        {"<select name=a></select><noscript><select name=b></select></noscript>", 2},
        {"<select name=a></select><noscript><ul><li><a href=x>x</li></ul></noscript>", 1},
        {"<select name=a></select><noscript><ul><li><a href=x>x</a></li></ul>", 1},
        {"<a href=y><select name=a></select><noscript><ul><li><a href=x>x</a></li></ul></noscript></a>", 1},
        {"<a href=y>y<div><div><div><div><div><div><div><div><div><div></a><select "
         "name=a></select><noscript><ul><li><a href=x>x</a></li></ul>"
         "</noscript>",
         1},
        {"<p><select name=a></select><noscript><ul><li><a href=x>x</a></li></ul></noscript><select name=b></select>",
         2},
        {"<select name=a></select><noscriptx></noscriptx><noscript></noscript>", 1},
        {"<table><select name=a></select><noscript><ul></ul></noscript><tr><td>x</table>", 1},
        {"<select name=a></select><button>b</button> <noscript></noscript>", 1},
        // A button left open before the menu: its Go button closes it.
        {"<button><select name=a></select><button onclick=\"QVL_Menu('top',this.previousElementSibling)\">Go"
         "</button>",
         1},
        {"<button><marquee></button></marquee><select name=a data-menu-open=top></select><button "
         "data-menu-go=1>Go</button>",
         1},
        {"<button>b</button><select name=a data-menu-open=top></select><button data-menu-go=1>Go</button>", 1},
        // NUL characters, which the parser drops, between a select and what
        // follows.
        {"<select name=a></select>\0\n\0<noscript><ul><li><a href=x>x</a></li></ul></noscript>"sv, 1},
        {"<select name=a></select>\0<button onclick=\"QVL_Menu('top',this.previousElementSibling)\">Go</button>"sv, 1},
        // Tags the parser drops or acts on between a select and what follows.
        {"<div><select name=a></select>\n</script>\n<noscript><ul><li><a href=x>x</a></li></ul></noscript></div>", 1},
        {"<select name=a></select></script><head><button onclick=\"QVL_Menu('top',this.previousElementSibling)\">Go"
         "</button>",
         1},
        {"<div><select name=a></select></div><noscript></noscript>", 1},
        {"<select name=a></select><br><button onclick=\"QVL_Menu('top',this.previousElementSibling)\">Go</button>", 1},
    };
    for (const Case& test : cases) {
        // The copy takes the view's full length, so NUL bytes stay in the page.
        const std::string page(test.page);
        const std::vector<PageMenu> whole = MenusFromWholePage(page);
        const std::vector<PageMenu> quick = MenusFromPage(page);
        // Holds the whole-page reading to the expected count. It is not fatal, so the two readings
        // are still compared when it fails.
        EXPECT_EQ(whole.size(), test.menus) << page;
        // Fatal, because the loop below indexes quick by the size of whole.
        ASSERT_EQ(quick.size(), whole.size()) << page;
        for (std::size_t i = 0; i < whole.size(); ++i) {
            EXPECT_EQ(quick[i].Menu, whole[i].Menu) << page << " menu " << i;
            EXPECT_EQ(quick[i].Menu.Options, whole[i].Menu.Options) << page << " menu " << i;
            // The count is kept beside the definition and not in it, so comparing Menu does not
            // cover it.
            EXPECT_EQ(quick[i].OptionCount, whole[i].OptionCount) << page << " menu " << i;
        }
    }
}

}  // namespace
}  // namespace valtrove::core
