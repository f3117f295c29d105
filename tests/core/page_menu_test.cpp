#include "core/page_menu.h"

#include <gtest/gtest.h>

#include "file_bytes.h"

#include <filesystem>
#include <string>
#include <vector>

#include "core/code_generator.h"
#include "core/page_insert.h"
#include "core/text_encoding.h"

namespace fs = std::filesystem;

namespace valtrove::core {
namespace {

using test::ReadBytes;

const fs::path kPages = VALTROVE_MENU_PAGES;

// Generated code with LF line breaks.
std::string WithLf(std::string code) {
    std::erase(code, '\r');
    return code;
}

// The menu the pages under menu_pages were made with (by --insert).
MenuDefinition OldNav() {
    MenuDefinition menu;
    menu.MenuName = "Nav";
    menu.Entries = {{"[Select Item]", ""}, {"Home", "index.html"}, {"Caf\xC3\xA9 & Bar", "cafe.html?a=1&b=2"}};
    menu.Style.Width = "180";
    menu.Style.FontWeight = "bold";
    return menu;
}

// The menu as the author changed it: an entry whose caption and address a
// Windows-1252 page cannot hold, another entry, a colour.
MenuDefinition NewNav() {
    MenuDefinition menu = OldNav();
    menu.Entries.push_back({"\xCE\xA9 Omega", "\xCE\xA9.html"});
    menu.Entries.push_back({"Contact", "contact.html"});
    menu.Style.ColorEnabled = true;
    menu.Style.Color = "#336699";
    return menu;
}

MenuDefinition OpeningNewWindows(MenuDefinition menu) {
    menu.Options.Target = OpenIn::NewWindow;
    return menu;
}

MenuDefinition WithLinks(MenuDefinition menu) {
    menu.Options.NoScriptLinks = true;
    return menu;
}

MenuDefinition InScriptFile(MenuDefinition menu) {
    menu.Options.Script = ScriptStyle::SeparateFile;
    return menu;
}

// The script file's form with every part: label, Go button, noscript list.
MenuDefinition InScriptFileWithEverything(MenuDefinition menu) {
    menu.Options.Label = "Site pages";
    menu.Options.GoButtonText = "Go";
    return WithLinks(InScriptFile(menu));
}

struct PageCase {
    const char* input;     // menu_pages/<input>.html
    const char* expected;  // menu_pages/<expected>.html; nullptr: the page stays as it is
    MenuDefinition menu;
    std::vector<std::string> oldNames;
    PageOutcome outcome;
    std::size_t byHand = 0;
    std::string scriptSrc = std::string(kMenuScriptFileName);
};

TEST(MenuUpdateTest, PagesComeOutAsTheExpectedFiles) {
    const PageCase cases[] = {
        {"html5_lf", "html5_lf.expected", NewNav(), {}, PageOutcome::Changed},
        {"one_line", "one_line.expected", NewNav(), {}, PageOutcome::Changed},
        {"crlf_capitals", "crlf_capitals.expected", NewNav(), {}, PageOutcome::Changed},
        // Characters the page cannot hold, in the old menu and the new, as
        // character references.
        {"windows1252", "windows1252.expected", NewNav(), {}, PageOutcome::Changed},
        // The other menu opens new windows: the one head script left keeps
        // its function.
        {"two_menus", "two_menus.expected", NewNav(), {}, PageOutcome::Changed},
        // Go button and label gone.
        {"go_button_label", "go_button_label.expected", NewNav(), {}, PageOutcome::Changed},
        {"html5_lf", "opens_new_window.expected", OpeningNewWindows(NewNav()), {}, PageOutcome::Changed},
        {"renamed", "renamed.expected", NewNav(), {"SiteNav"}, PageOutcome::Changed},
        {"renamed", nullptr, NewNav(), {}, PageOutcome::WithoutMenu},
        // Inserted twice before insertion replaced: both selects updated, one
        // head script left.
        {"twice_inserted", "twice_inserted.expected", NewNav(), {}, PageOutcome::Changed},
        {"html5_lf.expected", nullptr, NewNav(), {}, PageOutcome::Current},
        {"by_hand", nullptr, NewNav(), {}, PageOutcome::WithoutMenu, 1},
        {"commented", nullptr, NewNav(), {}, PageOutcome::WithoutMenu},
        {"without_menu", nullptr, NewNav(), {}, PageOutcome::WithoutMenu},
        // No charset: ASCII code, characters as references and URLs
        // percent-encoded, in the old menu and the new, noscript list too.
        {"no_charset", "no_charset.expected", WithLinks(NewNav()), {}, PageOutcome::Changed},
        {"no_charset.expected", nullptr, WithLinks(NewNav()), {}, PageOutcome::Current},
        // The script file's form (CR LF, its file in another folder), kept,
        // and switched to inline code and back.
        {"script_file",
         "script_file.expected",
         InScriptFileWithEverything(NewNav()),
         {},
         PageOutcome::Changed,
         0,
         "../js/valtrove-menu.js"},
        {"script_file.expected",
         nullptr,
         InScriptFileWithEverything(NewNav()),
         {},
         PageOutcome::Current,
         0,
         "../js/valtrove-menu.js"},
        {"script_file", "script_file_to_inline.expected", NewNav(), {}, PageOutcome::Changed},
        {"html5_lf", "html5_lf_to_file.expected", InScriptFileWithEverything(NewNav()), {}, PageOutcome::Changed},
        // Another menu in the file's form: the page keeps the inline script
        // and the file's tag while the menu is inline, only the tag after
        // it moved to the file.
        {"mixed_forms", "mixed_forms.expected", NewNav(), {}, PageOutcome::Changed},
        {"mixed_forms", "mixed_forms_to_file.expected", InScriptFile(NewNav()), {}, PageOutcome::Changed},
        // The other menu calls the inline script's function for new windows:
        // it stays, the file's tag joins it, the second script goes.
        {"two_menus", "two_menus_to_file.expected", InScriptFile(NewNav()), {}, PageOutcome::Changed},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.input + std::string(" -> ") + (c.expected ? c.expected : "unchanged"));
        const std::string page = ReadBytes(kPages / (c.input + std::string(".html")));
        ASSERT_FALSE(page.empty());
        const MenuUpdate update(c.menu, c.oldNames);
        const PageChange change = update.Apply(page, c.scriptSrc);
        EXPECT_EQ(change.Outcome, c.outcome);
        EXPECT_EQ(change.ByHand, c.byHand);
        if (c.expected == nullptr) {
            EXPECT_EQ(change.Bytes, "");
            continue;
        }
        EXPECT_EQ(change.Bytes, ReadBytes(kPages / (c.expected + std::string(".html"))));
        EXPECT_EQ(update.Apply(change.Bytes, c.scriptSrc).Outcome, PageOutcome::Current)
            << "a second update changes nothing";
    }
}

// Updating a page that holds one menu gives the page the new menu would have
// made had it been inserted in the first place, whatever the two menus'
// options and texts, the page's line breaks and encoding.
TEST(MenuUpdateTest, UpdatingIsInsertingTheNewMenuInstead) {
    std::vector<MenuDefinition> menus;
    for (const OpenIn target : {OpenIn::Parent, OpenIn::NewWindow, OpenIn::Top}) {
        MenuDefinition menu = NewNav();
        menu.Options.Target = target;
        menus.push_back(menu);
        menu.Options.GoButtonText = "Go & <see>";
        menu.Options.ShowPromptAgain = true;
        menus.push_back(menu);
        menu.Options.Label = "Caf\xC3\xA9 \"menu\"";
        menu.Entries = {{"say \"hi\" & <b>", "o'brien\\x.html?q=\xE2\x82\xAC"}, {"", "caf\xC3\xA9 menu.html"}};
        menu.Style = {true, " red ", true, "", "", "[none]"};
        menus.push_back(menu);
    }
    menus.push_back(OldNav());
    MenuDefinition empty = OldNav();
    empty.Entries.clear();
    menus.push_back(empty);
    MenuDefinition latin = OldNav();  // a project of older tools, in Windows-1252
    latin.Entries.push_back({"Men\xFC", "men\xFC.html"});
    menus.push_back(latin);
    // The same menus in the script file's form and with the noscript list:
    // updating switches between the forms.
    for (std::size_t i = 0, count = menus.size(); i < count; ++i) {
        MenuDefinition menu = menus[i];
        menu.Options.NoScriptLinks = true;
        menus.push_back(menu);
        menu.Options.Script = ScriptStyle::SeparateFile;
        menu.Options.NoScriptLinks = i % 2 == 0;
        menus.push_back(menu);
    }

    const std::string pages[] = {
        "<html>\n<head>\n<title>t</title>\n</head>\n<body>\n<p>x</p>\n</body>\n</html>\n",
        "<html>\r\n<head>\r\n<title>t</title>\r\n</head>\r\n<body class=\"a\">\r\n</body>\r\n</html>\r\n",
        "<html><head><title>t</title></head><body><p>x</p></body></html>",
        "<html><head>\r<title>t</title></head><body>\r<p>x</p></body></html>",
        "<html><head><meta charset=\"windows-1252\"></head>\n<body>\n<p>Caf\xE9</p>\n</body></html>\n",
        "<html><head><title>Caf\xE9</title></head>\n<body>\n</body></html>\n",  // no charset, not UTF-8
        "<html><head><meta charset=\"shift_jis\"></head>\n<body>\n</body></html>\n",
    };
    const auto insert = [](const std::string& page, const MenuDefinition& menu) {
        const MenuDefinition utf8 = MenuInUtf8(menu);
        return InsertCodeIntoPage(page, CodeForPage(BuildHeadCode(utf8), page), CodeForPage(BuildBodyCode(utf8), page));
    };
    for (const std::string& base : pages) {
        for (std::size_t from = 0; from < menus.size(); ++from) {
            for (std::size_t to = 0; to < menus.size(); ++to) {
                SCOPED_TRACE(testing::Message() << "page " << base.substr(0, 40) << ", menu " << from << " to " << to);
                const std::string page = insert(base, menus[from]);
                const std::string wanted = insert(base, menus[to]);
                const PageChange change = MenuUpdate(menus[to]).Apply(page);
                if (wanted == page) {
                    EXPECT_EQ(change.Outcome, PageOutcome::Current);
                } else {
                    ASSERT_EQ(change.Outcome, PageOutcome::Changed);
                    ASSERT_EQ(change.Bytes, wanted);
                }
            }
        }
    }
}

TEST(MenuUpdateTest, OnlyTheGeneratorsCodeOfTheNamesCounts) {
    const std::string page = ReadBytes(kPages / "two_menus.html");
    EXPECT_TRUE(PageHoldsMenu(page, "Nav"));
    EXPECT_TRUE(PageHoldsMenu(page, "Links"));
    EXPECT_FALSE(PageHoldsMenu(page, "Na"));
    EXPECT_FALSE(PageHoldsMenu(ReadBytes(kPages / "by_hand.html"), "Nav"));
    EXPECT_FALSE(PageHoldsMenu(ReadBytes(kPages / "commented.html"), "Nav"));

    const PageCode code = FindPageCode(page, {"Nav"});
    ASSERT_EQ(code.Menus.size(), 1u);
    EXPECT_EQ(code.Menus[0].Menu, OldNav());
    EXPECT_EQ(code.HeadScripts.size(), 2u);
    ASSERT_EQ(code.OtherSelects.size(), 1u);
    EXPECT_EQ(code.OtherSelects[0].MenuName, "Links");
}

// The head script keeps serving what other select elements call, wherever
// they stand: a select written by hand at the very end of the page, in
// capitals, at every alignment, and whatever else comes between.
TEST(MenuUpdateTest, TheHeadScriptServesEverySelectOfThePage) {
    const std::string page = ReadBytes(kPages / "html5_lf.html");
    const std::string headWithOpen = WithLf(BuildHeadCode(OpeningNewWindows(NewNav())));
    for (std::size_t padding = 0; padding < 17; ++padding) {
        for (const char* between : {"", "<p><span>s</span><SCRIPT>var s = '<s';</SCRIPT></p>", "<!-- <select> -->"}) {
            SCOPED_TRACE(testing::Message() << padding << " bytes, then " << between);
            const std::string withOther =
                page + std::string(padding, ' ') + between +
                "<SELECT name=\"x\" onChange=\"QVL_MenuOpen(this)\"><option value=\"a\">a</SELECT>";
            const PageChange change = MenuUpdate(NewNav()).Apply(withOther);
            ASSERT_EQ(change.Outcome, PageOutcome::Changed);
            EXPECT_NE(change.Bytes.find(headWithOpen), std::string::npos);
        }
    }
    // Without it, the function goes.
    const PageChange alone = MenuUpdate(NewNav()).Apply(ReadBytes(kPages / "opens_new_window.expected.html"));
    ASSERT_EQ(alone.Outcome, PageOutcome::Changed);
    EXPECT_EQ(alone.Bytes, ReadBytes(kPages / "html5_lf.expected.html"));
}

TEST(MergeMenuIntoPageTest, ReplacesTheMenuOrSharesTheHeadScript) {
    // A page that holds the menu gets it replaced.
    const std::string withNav = ReadBytes(kPages / "html5_lf.html");
    EXPECT_EQ(MergeMenuIntoPage(withNav, NewNav()), ReadBytes(kPages / "html5_lf.expected.html"));

    // A page that holds another menu keeps one head script, now serving both.
    MenuDefinition other = OpeningNewWindows(NewNav());
    other.MenuName = "Other";
    const std::optional<std::string> both = MergeMenuIntoPage(withNav, other);
    ASSERT_TRUE(both);
    const PageCode code = FindPageCode(*both, {"Other", "Nav"});
    EXPECT_EQ(code.Menus.size(), 2u);
    ASSERT_EQ(code.HeadScripts.size(), 1u);
    EXPECT_EQ(both->substr(code.HeadScripts[0].Start, code.HeadScripts[0].End - code.HeadScripts[0].Start),
              WithLf(BuildHeadCode(other)));
    EXPECT_LT(both->find("<select name=\"Other\""), both->find("<select name=\"Nav\"")) << "just inside the body";

    // A page without the generator's code is left to InsertCodeIntoPage.
    EXPECT_EQ(MergeMenuIntoPage(ReadBytes(kPages / "without_menu.html"), NewNav()), std::nullopt);

    // A page that leaves out its body tag gets the body code where a parser
    // starts the body, as insertion puts it there.
    for (const std::string& page :
         {std::string("<head>\n</head>\n"),
          std::string("<!DOCTYPE html>\n<meta charset=\"utf-8\">\n<title>t</title>\n<p>Text\n")}) {
        SCOPED_TRACE(page);
        const std::string withHead = InsertCodeIntoPage(page, BuildHeadCode(), "");
        EXPECT_EQ(MergeMenuIntoPage(withHead, NewNav()),
                  InsertCodeIntoPage(page, BuildHeadCode(), CodeForPage(BuildBodyCode(NewNav()), page)));
    }
    EXPECT_THROW(MergeMenuIntoPage("<html><head>\n" + WithLf(BuildHeadCode()) +
                                       "\n</head><frameset cols=\"*\">"
                                       "<frame src=\"a.html\"></frameset></html>",
                                   NewNav()),
                 FramesetPage);
}

}  // namespace
}  // namespace valtrove::core
