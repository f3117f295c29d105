// A menu in the pages of a site of several folders: addresses rewritten for
// each page's folder, the page's own entry, XHTML pages, base addresses and
// the head code a page lacks.

#include <gtest/gtest.h>

#include "file_bytes.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/code_generator.h"
#include "core/page_insert.h"
#include "core/page_menu.h"
#include "core/page_place.h"
#include "core/site_address.h"
#include "core/text_encoding.h"
#include "core/xml_check.h"

namespace fs = std::filesystem;

namespace valtrove::core {
namespace {

using test::ReadBytes;

// VALTROVE_SITE_PAGES has to be defined as a string by the build. The folder it names holds the
// source pages page.html and page.xhtml beside the expected results, so a renamed file there needs
// the matching name changed here.
const fs::path kSitePages = VALTROVE_SITE_PAGES;

// Builds a folder at or under the root: zero steps up, then down through the names. The last list
// stays empty because it is only needed on the way back from a folder outside the root.
SiteFolder Below(std::vector<std::string> names) {
    return SiteFolder{0, std::move(names), {}};
}

TEST(SiteAddressTest, RelativeAddressesAreWrittenForThePagesFolder) {
    const SiteFolder sub = Below({"sub"});
    const SiteFolder deep = Below({"sub", "deep"});
    // One step up from the root, then down into "other". The last list names the way back into the
    // root, which is why x.html becomes ../site/x.html from here: the number of steps up alone
    // would not tell that the root is called "site".
    const SiteFolder aboveRoot{1, {"other"}, {"site"}};  // a base outside the root
    struct Case {
        const char* url;
        SiteFolder folder;
        const char* expected;
    };
    // The leading folders an address shares with the page's folder are dropped, and each folder
    // left over on the page's side becomes one "../". From sub/deep, howto/new-command.html shares
    // nothing and gets two; from sub, sub/deep/x.html shares "sub" and keeps deep/x.html. Where
    // the rest would start with "a:" or "/", a browser would read a scheme or a path from the
    // host's root, so "./" goes in front.
    const Case cases[] = {
        {"git.html", sub, "../git.html"},
        {"howto/new-command.html", deep, "../../howto/new-command.html"},
        {"sub/deep/x.html?a=1&b=2#f", sub, "deep/x.html?a=1&b=2#f"},
        {"sub/deep/", deep, "./"},
        {"sub/", deep, "../"},
        {"sub", sub, "../sub"},  // a file named like the folder
        {"./a/../b.html", sub, "../b.html"},
        {"sub/%2e%2e/c.html", deep, "../../c.html"},
        {"%73ub/x%20y.html", sub, "x%20y.html"},  // compared decoded, written as typed
        {"sub\\x.html", sub, "x.html"},
        {"sub/a:b.html", sub, "./a:b.html"},
        {"sub//b.html", sub, ".//b.html"},
        {"../out.html", deep, "../../../out.html"},  // above the root, still the same place
        {"x.html", aboveRoot, "../site/x.html"},
        {"../other/y.html", aboveRoot, "y.html"},
        {" git.html ", sub, "../git.html"},
        // Left as they are.
        {"/about.html", deep, "/about.html"},
        {"//cdn.example.org/x", sub, "//cdn.example.org/x"},
        {"https://example.org/", sub, "https://example.org/"},
        {"mailto:a@example.org", sub, "mailto:a@example.org"},
        {"#top", sub, "#top"},
        {"?q=1", sub, "?q=1"},
        {"", sub, ""},
        {"./odd/../x.html", SiteFolder{}, "./odd/../x.html"},  // the root's own page: as typed
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RebasedUrl(c.url, c.folder), c.expected) << c.url;
    }
    // The slash at the end of the root must make no difference: the first call has one, the second
    // has none, and neither may yield an extra empty name.
    EXPECT_EQ(FolderFromRoot("/srv/site/", "/srv/site/sub/deep"), deep);
    EXPECT_EQ(FolderFromRoot("/srv/site", "/srv/other"), aboveRoot);
}

// Two rules rank the entries that name the page: one without a fragment wins over one with a
// fragment, and among equals the lowest index wins. The result is an index into the entries, or
// nullopt if none names the page.
TEST(SiteAddressTest, TheOwnEntryIsTheFirstThatNamesThePage) {
    struct Case {
        std::vector<const char*> urls;
        // The page's path as names from the root down, with the file name last.
        std::vector<std::string> page;
        std::optional<std::size_t> expected;
    };
    // In the first case the empty address names no page and index.html is the root's own, so sub/
    // at index 2 wins, since a folder's address stands for its index page. For sub/x.html the same
    // sub/ does not match, and index 1 is chosen. An address that climbs above the root or names a
    // host is not matched, even if its last name is the page's.
    const Case cases[] = {
        {{"", "index.html", "sub/"}, {"sub", "index.html"}, 2},
        {{"sub/index.htm", "sub/"}, {"sub", "index.htm"}, 0},
        {{"sub/", "sub/x.html"}, {"sub", "x.html"}, 1},
        {{"sub/x.html#part", "/sub/x.html"}, {"sub", "x.html"}, 1},  // one without a fragment first
        {{"sub/x.html?a", "sub/x.html#b"}, {"sub", "x.html"}, 0},    // else the first
        {{"./sub/../sub/%78.html"}, {"sub", "x.html"}, 0},
        {{"../site/x.html", "https://h/x.html", "//h/x.html"}, {"x.html"}, std::nullopt},
        {{"x.html"}, {"sub", "x.html"}, std::nullopt},
        {{"/"}, {"index.html"}, 0},
    };
    for (const Case& c : cases) {
        std::vector<MenuEntry> entries;
        for (const char* url : c.urls) {
            entries.push_back({"e", url});
        }
        EXPECT_EQ(OwnEntryOf(entries, c.page), c.expected) << c.urls.front();
    }
    // This overload takes the root and the page as paths and works out the names itself. A page
    // outside the root has no own entry, although its file name equals an entry's address.
    EXPECT_EQ(OwnEntryOf({{"a", "sub/x.html"}}, "/site", "/site/sub/x.html"), 0u);
    EXPECT_EQ(OwnEntryOf({{"a", "x.html"}}, "/site", "/elsewhere/x.html"), std::nullopt);
}

// The menu of the expected files under site_pages: relative entries for
// files and folders, one that climbs above the root, and the addresses left
// as they are.
MenuDefinition Docs() {
    // Home, How-to and Deep page are the own entries of the three pages in kWheres, so with
    // MarkCurrent on, each folder's page has an entry of its own to mark. The text of these
    // entries is part of the expected files: a change here needs those files changed too.
    MenuDefinition menu;
    menu.MenuName = "Docs";
    menu.Entries = {{"[Choose a page]", ""},
                    {"Home", "index.html"},
                    {"Git", "git.html"},
                    {"How-to", "sub/"},
                    {"Deep page", "sub/deep/page.html?tab=2#top"},
                    {"Up and out", "../elsewhere/x.html"},
                    {"About", "/about.html"},
                    {"Example", "https://example.org/x?a=1&b=2"},
                    {"Top", "#top"},
                    {"Mail", "mailto:team@example.org"}};
    menu.Options.Label = "Pages";
    menu.Options.MarkCurrent = true;
    return menu;
}

struct Form {
    // First part of the expected file's name, as "go" in go.deep.html.
    const char* name;
    // A plain function pointer, so the lambdas in kForms cannot capture anything. It changes only
    // the options its form is about and leaves the others as it finds them.
    void (*set)(MenuOptions&);
};

const Form kForms[] = {
    {"inline", [](MenuOptions&) {}},
    {"file", [](MenuOptions& options) { options.Script = ScriptStyle::SeparateFile; }},
    {"links", [](MenuOptions& options) { options.NoScriptLinks = true; }},
    {"go",
     [](MenuOptions& options) {
         // A form that sets two options together, so the expected files cover the button combined
         // with the repeated prompt; "again" covers the prompt alone.
         options.GoButtonText = "Go";
         options.ShowPromptAgain = true;
     }},
    {"again", [](MenuOptions& options) { options.ShowPromptAgain = true; }},
};

struct Where {
    // Middle part of the expected file's name, as "deep" in go.deep.html.
    const char* name;
    const char* path;  // in a site whose root is /site
};

const Where kWheres[] = {
    {"root", "/site/index.html"}, {"sub", "/site/sub/index.html"}, {"deep", "/site/sub/deep/page.html"}};

// The first /site is the root that the entries are relative to, the second the folder in which the
// script file is found. The page's text is passed as well because its base address and its kind,
// HTML or XHTML, also decide the place.
CodePlace InSite(const MenuDefinition& menu, const std::string& page, const char* path) {
    return PlaceInSite(menu, page, path, fs::path("/site"), fs::path("/site"));
}

// Each form of the menu in a page of each folder comes out as its expected
// file. The same page is current afterwards (a second update writes
// nothing), and the menu as it was written before pages had places, or for
// any other folder, is found and rewritten into the same bytes.
TEST(SitePagesTest, EachFolderAndFormComesOutAsItsExpectedFile) {
    const std::string page = ReadBytes(kSitePages / "page.html");
    // Stops here if the source page could not be read, since the comparisons below would then fail
    // in a way that hides the reason.
    ASSERT_FALSE(page.empty());
    for (const Form& form : kForms) {
        // A fresh menu for each form, so that one form's options do not carry over into the next
        // form's expected files.
        MenuDefinition menu = Docs();
        form.set(menu.Options);
        // Built once per form and applied to pages of three folders: what depends on the page
        // comes in through the place and script address given to Apply.
        const MenuUpdate update(menu);
        for (const Where& where : kWheres) {
            SCOPED_TRACE(std::string(form.name) + " in " + where.name);
            const CodePlace placed = InSite(menu, page, where.path);
            ASSERT_EQ(placed.Refusal, "");
            const std::string expected = ReadBytes(kSitePages / (std::string(form.name) + "." + where.name + ".html"));
            const std::string written = PutMenuIntoPage(page, menu, placed.Place, placed.ScriptSrc);
            EXPECT_EQ(written, expected);
            // Feeding the expected bytes back in must find nothing to do; otherwise repeated
            // updates would keep rewriting the page.
            EXPECT_EQ(update.Apply(expected, placed.Place, placed.ScriptSrc).Outcome, PageOutcome::Current);

            // Code built without a place and without the current mark stands for a menu that knows
            // nothing of its page's folder.
            MenuDefinition unmarked = menu;
            unmarked.Options.MarkCurrent = false;
            std::vector<std::string> before = {
                InsertCodeIntoPage(page, BuildHeadCode(unmarked), BuildBodyCode(unmarked))};
            // The list includes the page's own folder too. That one yields the expected bytes
            // again, which is why the loop below has a branch for a page that is already current.
            for (const Where& other : kWheres) {
                const CodePlace there = InSite(menu, page, other.path);
                before.push_back(PutMenuIntoPage(page, menu, there.Place, there.ScriptSrc));
            }
            for (const std::string& old : before) {
                const PageChange change = update.Apply(old, placed.Place, placed.ScriptSrc);
                if (old == expected) {
                    EXPECT_EQ(change.Outcome, PageOutcome::Current);
                } else {
                    // The outcome is asserted before the bytes are compared, because only a
                    // changed page has new bytes worth comparing.
                    ASSERT_EQ(change.Outcome, PageOutcome::Changed);
                    EXPECT_EQ(change.Bytes, expected);
                }
            }
        }
    }
}

// The place of a default page writes the bytes pages always got.
TEST(SitePagesTest, WithoutAPlaceTheCodeIsAsBefore) {
    // One menu goes through the whole loop, so the options add up: from "file" on, the script is
    // in a separate file. That does no harm, as both sides of each comparison are built from the
    // same menu.
    MenuDefinition menu = Docs();
    for (const Form& form : kForms) {
        form.set(menu.Options);
        EXPECT_EQ(BuildBodyCode(menu, PagePlace{}), BuildBodyCode(menu)) << form.name;
    }
    const std::string page = ReadBytes(kSitePages / "page.html");
    // Without a root there is nothing to measure the page's folder against, so Folder stays unset
    // and the entries keep their addresses as typed. The script file is still found, here beside
    // the page.
    const CodePlace placed = PlaceInSite(menu, page, "index.html", std::nullopt, ".");
    EXPECT_EQ(placed.Place.Folder, std::nullopt);
    EXPECT_EQ(placed.ScriptSrc, "valtrove-menu.js");
    // Marking needs to know the page, so it is turned off to show that what remains for a page in
    // a subfolder is exactly the default place.
    menu.Options.MarkCurrent = false;
    EXPECT_TRUE(PlaceInSite(menu, page, "sub/x.html", std::nullopt, "sub").Place.IsDefault());
}

TEST(XhtmlPagesTest, TheirCodeIsWellFormedAndRecognised) {
    MenuDefinition menu;
    menu.MenuName = "Docs";
    // Each entry tries another way to break XML: a bare "&" in text and address, an entity that
    // only HTML defines, a ">" in text, a "<" in an address, and a numeric reference that XML does
    // allow.
    menu.Entries = {{"[Choose a page]", ""},
                    {"Tea & Cake", "sub/tea.xhtml?a=1&b=2"},
                    {"Non&nbsp;breaking", "nb.xhtml"},
                    {"A > B", "sub/ab.xhtml"},
                    {"Less", "x<y.xhtml"},
                    {"&#169; Copyright", "copy.xhtml"}};
    menu.Options.NoScriptLinks = true;
    menu.Options.ShowPromptAgain = true;
    menu.Options.MarkCurrent = true;
    const std::string page = ReadBytes(kSitePages / "page.xhtml");
    const std::string expected = ReadBytes(kSitePages / "xhtml.sub.xhtml");
    // Both files must be well-formed to begin with; only then does the failure of the broken page
    // further down show that the inserted HTML code caused it.
    EXPECT_EQ(XmlProblem(page), "");
    EXPECT_EQ(XmlProblem(expected), "");

    // As earlier versions wrote it into the page, which broke it as XML.
    const std::string broken = InsertCodeIntoPage(page, BuildHeadCode(menu), BuildBodyCode(menu));
    EXPECT_NE(XmlProblem(broken), "");
    // The place is worked out from the broken page itself, so recognising XHTML must not depend on
    // the page being well-formed. The page is ab.xhtml, which makes "A > B" its own entry.
    const CodePlace placed = PlaceInSite(menu, broken, "/site/sub/ab.xhtml", fs::path("/site"), fs::path("/site"));
    EXPECT_TRUE(placed.Place.Xhtml);
    const MenuUpdate update(menu);
    const PageChange change = update.Apply(broken, placed.Place, placed.ScriptSrc);
    ASSERT_EQ(change.Outcome, PageOutcome::Changed);
    EXPECT_EQ(change.Bytes, expected);
    // No warning, although the page was not well-formed before: the old menu code was the cause,
    // and the update has replaced it.
    EXPECT_EQ(change.Warning, "");
    EXPECT_EQ(update.Apply(expected, placed.Place, placed.ScriptSrc).Outcome, PageOutcome::Current);
    EXPECT_EQ(PutMenuIntoPage(page, menu, placed.Place, placed.ScriptSrc), expected);
    EXPECT_EQ(expected.find("<noscript"), std::string::npos) << "noscript must not be used in XML";

    // The script file's form, in a page without a charset (ASCII code).
    MenuDefinition inFile = menu;
    inFile.Options.Script = ScriptStyle::SeparateFile;
    // The bytes are "é" in UTF-8. In text it becomes the reference &#233;, which needs only ASCII,
    // and in the address it is percent-encoded byte by byte as %C3%A9. The entry is added last so
    // that the others keep their positions and the place worked out above can be used again.
    inFile.Entries.push_back({"Caf\xC3\xA9", "caf\xC3\xA9.xhtml"});
    std::string plain = page;
    // 25 is the length of the searched text with its line break. If page.xhtml is edited so that
    // the text is no longer found, erase throws and the test fails here.
    plain.erase(plain.find("<meta charset=\"UTF-8\" />\n"), 25);
    const std::string asFile = PutMenuIntoPage(plain, inFile, placed.Place, placed.ScriptSrc);
    EXPECT_EQ(XmlProblem(asFile), "");
    // XML has no attributes without a value, so defer is written with its own name as the value.
    EXPECT_NE(asFile.find("<script src=\"../valtrove-menu.js\" defer=\"defer\"></script>"), std::string::npos);
    EXPECT_NE(asFile.find("<option value=\"../caf%C3%A9.xhtml\">Caf&#233;</option>"), std::string::npos);
    EXPECT_EQ(MenuUpdate(inFile).Apply(asFile, placed.Place, placed.ScriptSrc).Outcome, PageOutcome::Current);

    // What XML cannot hold refuses the page; a page that was not
    // well-formed before is written, with a warning.
    MenuDefinition control = menu;
    control.Entries[1].Item = "Tea\x08";
    // Caught by hand because the message is checked as well as the type; an exception of another
    // type leaves the test and fails it.
    try {
        MenuUpdate(control).Apply(expected, placed.Place, placed.ScriptSrc);
        ADD_FAILURE() << "not refused";
    } catch (const NotWellFormed& error) {
        EXPECT_NE(std::string(error.what()).find("character U+0008 is not allowed in XML"), std::string::npos)
            << error.what();
    }
    std::string unclosed = broken;
    // An unclosed br outside the menu's code is the page's own error, which replacing the menu
    // cannot cure. So the update still writes the page and reports the problem, while the control
    // character above came from the menu and stopped it.
    unclosed.replace(unclosed.find("<br />"), 6, "<br>");
    const PageChange warned = update.Apply(unclosed, placed.Place, placed.ScriptSrc);
    EXPECT_EQ(warned.Outcome, PageOutcome::Changed);
    EXPECT_TRUE(warned.Warning.starts_with("warning: the XHTML page is not well-formed XML (line ")) << warned.Warning;
}

// One sign is enough: the file name's ending in upper or lower case, an XML declaration even after
// a byte order mark, or the XHTML namespace on the html element, with either kind of quotes and
// after a comment. Another namespace, such as SVG's, does not count.
TEST(XhtmlPagesTest, APageIsXhtmlByItsNameDeclarationOrNamespace) {
    const std::string html = "<!DOCTYPE html><html lang=\"en\"><head></head><body></body></html>";
    EXPECT_FALSE(IsXhtmlPage(html, "a.html"));
    EXPECT_TRUE(IsXhtmlPage(html, "a.XHTML"));
    EXPECT_TRUE(IsXhtmlPage("\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<html>", "a.html"));
    EXPECT_TRUE(IsXhtmlPage("<!-- c --><html xmlns='http://www.w3.org/1999/xhtml'>", "a.htm"));
    EXPECT_FALSE(IsXhtmlPage("<html xmlns=\"http://www.w3.org/2000/svg\">", "a.html"));
}

TEST(XmlCheckTest, FindsTheFirstReasonWithItsLine) {
    struct Case {
        const char* text;
        const char* problem;  // "" for a well-formed text
    };
    // The second and third cases differ in the DOCTYPE: with an external DTD named, &nbsp; may be
    // declared there and is accepted; without one, only XML's own entities pass. The problem texts
    // are compared whole, so a change of wording in the checker has to be made here too.
    const Case cases[] = {
        {"<?xml version=\"1.0\"?>\n<!DOCTYPE html>\n<a x='1' y=\"&amp;&#60;&#x3C;\"><b/><![CDATA[<&]]><?pi x?></a>\n",
         ""},
        {"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" \"x.dtd\"><a>&nbsp;</a>", ""},
        {"<a>&nbsp;</a>", "line 1: \"&nbsp;\" is not one of XML's entities"},
        {"<a>\n<b></a>", "line 2: </a> where <b> is to be closed"},
        {"<a><b></b>", "line 1: <a> is not closed"},
        {"<a x=1></a>", "line 1: the value of x without quotes"},
        {"<a x></a>", "line 1: the attribute x without a value"},
        {"<a x='1' x='2'></a>", "line 1: the attribute x twice in <a>"},
        {"<a x='<'></a>", "line 1: \"<\" in the value of x"},
        {"<a>R&D</a>", "line 1: \"&\" that starts no reference (write it as \"&amp;\")"},
        {"<a>&#1;</a>", "line 1: a reference to character U+0001, which XML does not allow"},
        {"<a>\x0B</a>", "line 1: character U+000B is not allowed in XML"},
        {"<a>]]></a>", "line 1: \"]]>\" in text"},
        {"<a><!-- x -- y --></a>", "line 1: \"--\" inside a comment"},
        {"<a></a><b></b>", "line 1: markup after the root element"},
        {"x<a></a>", "line 1: text before the root element"},
        {"<a>1 < 2</a>", "line 1: \"<\" that starts no tag (write it as \"&lt;\")"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XmlProblem(c.text), c.problem) << c.text;
    }
}

// A base address moves what the page's addresses resolve against: the
// entries and the script file's address follow it on the same site; a base
// on another host keeps the entries as typed and refuses the script file.
TEST(BaseAddressTest, AddressesFollowTheBaseOnTheSameSiteOnly) {
    MenuDefinition menu;
    menu.MenuName = "Docs";
    menu.Entries = {{"[Choose]", ""}, {"Git", "git.html"}};
    struct Case {
        const char* base;
        bool inFile;
        const char* src;    // of the script file
        const char* entry;  // git.html as written
        // The start of the refusal's text.
        const char* refusal;
    };
    // The page is /site/sub/page.html. The base "../" moves its addresses to the root, so git.html
    // needs no prefix, while "deep/index.html" counts as the folder sub/deep, its file name
    // dropped, and needs two steps up. Another host is refused only when a script file has to be
    // loaded from it; with the script in the page the same base passes.
    const Case cases[] = {
        {"", true, "../valtrove-menu.js", "../git.html", ""},
        {"../", true, "valtrove-menu.js", "git.html", ""},
        {"deep/index.html", true, "../../valtrove-menu.js", "../../git.html", ""},
        {"/sub/", true, "../valtrove-menu.js", "../git.html", ""},
        {"/", false, "valtrove-menu.js", "git.html", ""},
        {"http://other.example/", false, "", "git.html", ""},
        {"http://other.example/", true, "", "git.html",
         "its base address \"http://other.example/\" names another host, from which a browser would load the "
         "menu's script file; the menu with its script in the page works there"},
        {"//cdn.example/", true, "", "git.html", "its base address \"//cdn.example/\" names another host"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        MenuDefinition forCase = menu;
        forCase.Options.Script = c.inFile ? ScriptStyle::SeparateFile : ScriptStyle::InPage;
        // The tag is in capitals, has an unquoted attribute before HREF and is left out for an
        // empty base, so finding the address must not rely on one fixed spelling.
        const std::string page = std::string("<html><head>") +
                                 (*c.base != '\0' ? "<BASE target=_top HREF=\"" + std::string(c.base) + "\">" : "") +
                                 "</head><body></body></html>";
        const CodePlace placed = PlaceInSite(forCase, page, "/site/sub/page.html", fs::path("/site"), "/site");
        EXPECT_TRUE(placed.Refusal.starts_with(c.refusal)) << placed.Refusal;
        // A refused page gets no menu, so there is no script address or entry to compare.
        if (!placed.Refusal.empty()) {
            continue;
        }
        if (c.inFile) {
            EXPECT_EQ(placed.ScriptSrc, c.src);
        }
        // Searched with both quotes, so the whole value must match: git.html is not found inside
        // ../git.html.
        EXPECT_NE(BuildBodyCode(forCase, placed.Place).find("value=\"" + std::string(c.entry) + "\""),
                  std::string::npos);
    }
    // Without a root, a base from the root cannot be placed for the file.
    menu.Options.Script = ScriptStyle::SeparateFile;
    EXPECT_NE(PlaceInSite(menu, "<base href=\"/x/\">", "p.html", std::nullopt, ".").Refusal, "");
    // A base inside a comment and one without href are passed over, the first one with href
    // counts, and the spaces around its value are cut off.
    EXPECT_EQ(BaseHref("<!-- <base href=\"no\"> --><base target=x><base href=' a/b '><base href=c>"), "a/b");
}

// A page that holds the menu without its head code gets it, where insertion
// puts head code, in its line breaks and encoding; head code of the page's
// own (the script file by another address, a function defined by hand)
// counts as there.
TEST(HeadCodeTest, APageWithoutItsHeadCodeGetsIt) {
    MenuDefinition menu;
    menu.MenuName = "Nav";
    // The accented entry makes the page's encoding matter: the code for the Windows-1252 page and
    // the code for a page without a charset cannot simply be the same UTF-8 bytes.
    menu.Entries = {{"[Select]", ""}, {"Caf\xC3\xA9", "cafe.html"}};
    MenuDefinition inFile = menu;
    inFile.Options.Script = ScriptStyle::SeparateFile;
    // Inserts the body code with an empty head code, which gives a page that holds the menu but
    // lacks its script. CodeForPage fits the code to the page first, as the expected results do.
    const auto bodyOnly = [](const std::string& page, const MenuDefinition& m) {
        return InsertCodeIntoPage(page, "", CodeForPage(BuildBodyCode(m), page));
    };
    const std::string crlf =
        "<html>\r\n<head>\r\n<meta charset=\"windows-1252\">\r\n</head>\r\n<body>\r\n</body>\r\n</html>\r\n";
    const std::string lf = "<html><head><title>t</title></head>\n<body>\n</body></html>\n";
    struct Case {
        const char* name;
        std::string page;
        MenuDefinition menu;
        std::string expected;  // empty: current
    };
    // Changed cases expect what inserting head and body code together would give, so head code
    // added later must land in the same spot. A script file counts as there by its name, whatever
    // its folder or query; a function counts only if it is defined, since a mere call to QVL_Menu
    // would still find nothing to run.
    const Case cases[] = {
        {"inline, CR LF, Windows-1252", bodyOnly(crlf, menu), menu,
         InsertCodeIntoPage(crlf, BuildHeadCode(menu), CodeForPage(BuildBodyCode(menu), crlf))},
        {"script file, on the head end tag's line", bodyOnly(lf, inFile), inFile,
         InsertCodeIntoPage(lf, BuildHeadCode(inFile), CodeForPage(BuildBodyCode(inFile), lf))},
        {"the file by another address",
         bodyOnly("<html><head><script src=\"/js/valtrove-menu.js?v=2\"></script></head>\n<body>\n</body></html>\n",
                  inFile),
         inFile, ""},
        {"a function of the page's own",
         bodyOnly("<html><head><script>function QVL_Menu(t, s) { go(s); }</script></head>\n<body>\n</body></html>\n",
                  menu),
         menu, ""},
        {"only a call, no definition",
         bodyOnly("<html><head><script>QVL_Menu('parent', x);</script></head>\n<body>\n</body></html>\n", menu), menu,
         InsertCodeIntoPage(
             "<html><head><script>QVL_Menu('parent', x);</script></head>\n<body>\n</body></html>\n",
             BuildHeadCode(menu),
             CodeForPage(BuildBodyCode(menu),
                         "<html><head><script>QVL_Menu('parent', x);</script></head>\n<body>\n</body></html>\n"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PageChange change = MenuUpdate(c.menu).Apply(c.page);
        if (c.expected.empty()) {
            EXPECT_EQ(change.Outcome, PageOutcome::Current);
            // Merging has to agree with updating: for a current page it returns the same bytes,
            // and for a changed one the same result as Apply.
            EXPECT_EQ(MergeMenuIntoPage(c.page, c.menu), c.page);
            continue;
        }
        ASSERT_EQ(change.Outcome, PageOutcome::Changed);
        EXPECT_EQ(change.Bytes, c.expected);
        // The added head code must be recognised on the next run, or it would be inserted again
        // each time.
        EXPECT_EQ(MenuUpdate(c.menu).Apply(change.Bytes).Outcome, PageOutcome::Current);
        EXPECT_EQ(MergeMenuIntoPage(c.page, c.menu), c.expected);
    }
    // Inserting into a page whose head code comes another way adds the body
    // code alone.
    const std::string own =
        "<html><head><script src=\"js/valtrove-menu.js\"></script></head>\n<body>\n</body></html>\n";
    // Unlike the pages in the cases, this one holds no menu yet. Its own script element already
    // loads the file, so adding the head code as well would load it twice.
    EXPECT_EQ(MergeMenuIntoPage(own, inFile), bodyOnly(own, inFile));
}

}  // namespace
}  // namespace valtrove::core
