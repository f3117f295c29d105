/*
 * Each test lays out a small site in a temporary folder, runs UpdateSite over it and compares the
 * reported page states and reasons, and the bytes and times on disk, with what it expects. Pages
 * are first written with the old menu and the request carries the new one, so a page that holds
 * the old menu is due for a change. Expected pages are built with the same generator and insertion
 * functions, so the tests judge which files are written and with which menu, not the wording of
 * the menu code. RestorePrevious works on the result of an earlier update that was asked to keep
 * the previous versions.
 */
#include "core/site_update.h"

#include <gtest/gtest.h>

#include "file_bytes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/code_generator.h"
#include "core/page_insert.h"

namespace fs = std::filesystem;

namespace valtrove::core {
namespace {

using test::ReadBytes;
using test::WriteBytes;

// Both menus below get the same name, Nav, and leave every other setting at its default, so they
// differ in their entries alone.
MenuDefinition Menu(std::vector<MenuEntry> entries) {
    MenuDefinition menu;
    menu.MenuName = "Nav";
    menu.Entries = std::move(entries);
    return menu;
}

// A page built with kOld lacks the News entry and is out of date for Request(), which asks for
// kNew.
const MenuDefinition kOld = Menu({{"[Select]", ""}, {"Home", "index.html"}});
const MenuDefinition kNew = Menu({{"[Select]", ""}, {"Home", "index.html"}, {"News", "news.html"}});

// The title is the one part that varies, so a comparison of bytes also notices when one page's
// content lands in another's file.
std::string Page(const char* title) {
    return std::string("<html>\n<head>\n<title>") + title + "</title>\n</head>\n<body>\n<p>x</p>\n</body>\n</html>\n";
}

// Builds the body code without a place, which is the form expected for a page directly in the site
// root, such as index.html. Pages in lower folders are compared with WithMenuIn once they are
// updated.
std::string WithMenu(const std::string& page, const MenuDefinition& menu) {
    return InsertCodeIntoPage(page, BuildHeadCode(menu), BuildBodyCode(menu));
}

// The menu as a page in `folder` below the site root holds it.
std::string WithMenuIn(const std::vector<std::string>& folder, const std::string& page, const MenuDefinition& menu) {
    // The folder is given as its separate names from the root down: a/b/c/deep.htm needs {"a",
    // "b", "c"}, a/current.html needs {"a"}.
    PagePlace place;
    place.Folder = SiteFolder{0, folder, {}};
    return InsertCodeIntoPage(page, BuildHeadCode(menu), BuildBodyCode(menu, place));
}

// Tells whether a file was written at all, even with the same bytes. A file replaced by a rename
// shows another inode, one rewritten in place shows another modification time.
struct FileTime {
    ino_t inode;
    std::int64_t modifiedNs;
    friend bool operator==(const FileTime&, const FileTime&) = default;
};

// Follows links, so the callers leave links out first. The check is an EXPECT because an ASSERT
// cannot be used in a function that returns a value; after a failed stat the zeroed struct gives
// {0, 0}.
FileTime TimeOf(const fs::path& path) {
    struct ::stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // The seconds are widened before the multiplication so that the product is computed in 64
    // bits: 2 s and 5 ns become 2000000005.
    return {info.st_ino, static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

// The site lies one level below the temporary root, which leaves room beside it for things that
// are not part of the site, such as outside.html or the tmp folder. SetUp does not create site_
// itself; the first Put does.
class SiteUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/valtrove_site_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        site_ = root_ / "site";
    }
    void TearDown() override {
        // With an error code remove_all does not throw when the cleanup fails. It removes links
        // themselves and not their targets, which matters for a/to-root.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // Creates the folders on the way as well, so a name like a/b/c/deep.htm needs no preparation.
    void Put(const std::string& name, const std::string& bytes) {
        fs::create_directories((site_ / name).parent_path());
        WriteBytes(site_ / name, bytes);
    }

    SiteUpdateRequest Request(bool dryRun = false) const {
        SiteUpdateRequest request;
        request.Menu = kNew;
        request.Paths = {site_};
        request.DryRun = dryRun;
        return request;
    }

    // Path below the site -> state.
    std::map<std::string, PageState> States(const SiteUpdate& update) const {
        // The path is made relative by its text alone, so a link is listed under its own name and
        // not its target's. Two reports for one path would fall together here; the counts of
        // Summary() are what would show them.
        std::map<std::string, PageState> states;
        for (const PageReport& page : update.Pages()) {
            states[page.Path.lexically_relative(site_).string()] = page.State;
        }
        return states;
    }

    fs::path root_;
    fs::path site_;
};

// Which files a folder walk takes, and what becomes of each; a second update
// finds every page current and writes nothing.
TEST_F(SiteUpdateTest, UpdatesThePagesThatHoldTheMenuOnceAndOnlyThem) {
    Put("index.html", WithMenu(Page("home"), kOld));
    Put("a/b/c/deep.htm", WithMenu(Page("deep"), kOld));
    // The extension is expected to match whatever its case.
    Put("a/LOUD.HTML", WithMenu(Page("loud"), kOld));
    Put("a/page.xhtml", WithMenu(Page("x"), kOld));
    Put("a/page.shtml", Page("no menu"));
    // Built for folder a, so this is already the text an update would put there.
    Put("a/current.html", WithMenuIn({"a"}, Page("current"), kNew));
    Put("a/page.php", WithMenu(Page("php"), kOld));       // only with a pattern for it
    Put("a/notes.txt", WithMenu(Page("notes"), kOld));    // never
    Put("a/page.html.bak", WithMenu(Page("bak"), kOld));  // never
    WriteBytes(root_ / "outside.html", WithMenu(Page("outside"), kOld));
    // The target is the parent of the site, so following it would reach outside.html and then the
    // site again, without end.
    fs::create_directory_symlink(root_, site_ / "a/to-root");    // a link to a folder is not followed
    fs::create_symlink("../index.html", site_ / "a/home.html");  // the same page again, under another name
    // Passed by with the reason: a link out of the folder, links that lead
    // to no file, a pipe.
    fs::create_symlink("../../outside.html", site_ / "a/outside.html");
    // Two links that point at each other never resolve and give the error for too many links,
    // while the dangling one gives the error for a missing file.
    fs::create_symlink("loop2.html", site_ / "a/loop1.html");
    fs::create_symlink("loop1.html", site_ / "a/loop2.html");
    fs::create_symlink("missing.html", site_ / "a/dangling.html");
    ::mkfifo((site_ / "a/fifo.html").c_str(), 0644);

    // A dry run lists what would change and writes nothing.
    std::map<std::string, FileTime> before;
    // The iterator does not enter linked folders by default, and the test below drops links to
    // files and the pipe. What stays are the regular files, whose times can be compared later.
    for (const auto& entry : fs::recursive_directory_iterator(site_)) {
        if (!entry.is_symlink() && entry.is_regular_file()) {
            before[entry.path().string()] = TimeOf(entry.path());
        }
    }
    SiteUpdateRequest request = Request(true);
    // The pattern adds to the page types taken anyway: the .html, .htm, .xhtml and .shtml files
    // are still expected below.
    request.Include = {"*.php"};
    // a/home.html is missing on purpose, because it leads to index.html, which is reported once
    // under its own name. The files a/notes.txt and a/page.html.bak get no report at all.
    const std::map<std::string, PageState> expected = {
        {"index.html", PageState::WillChange},    {"a/b/c/deep.htm", PageState::WillChange},
        {"a/LOUD.HTML", PageState::WillChange},   {"a/page.xhtml", PageState::WillChange},
        {"a/page.shtml", PageState::WithoutMenu}, {"a/current.html", PageState::Current},
        {"a/page.php", PageState::WillChange},    {"a/to-root", PageState::Skipped},
        {"a/outside.html", PageState::Skipped},   {"a/loop1.html", PageState::Skipped},
        {"a/loop2.html", PageState::Skipped},     {"a/dangling.html", PageState::Skipped},
        {"a/fifo.html", PageState::Skipped},
    };
    const SiteUpdate dryRun = UpdateSite(request);
    EXPECT_EQ(States(dryRun), expected);
    std::map<std::string, std::string> reasons;
    for (const PageReport& page : dryRun.Pages()) {
        if (page.State == PageState::Skipped) {
            reasons[page.Path.lexically_relative(site_).string()] = page.Reason;
        }
    }
    // The system's wording differs between platforms, so it is taken from the library and not
    // spelled out.
    const std::string loop = std::make_error_code(std::errc::too_many_symbolic_link_levels).message();
    const std::string missing = std::make_error_code(std::errc::no_such_file_or_directory).message();
    EXPECT_EQ(reasons, (std::map<std::string, std::string>{
                           {"a/to-root", std::string(kLinkToFolder)},
                           {"a/outside.html", std::string(kLinkOutside)},
                           {"a/loop1.html", std::string(kLinkToNoFile) + loop},
                           {"a/loop2.html", std::string(kLinkToNoFile) + loop},
                           {"a/dangling.html", std::string(kLinkToNoFile) + missing},
                           {"a/fifo.html", std::string(kNotAFile) + "a pipe"},
                       }));
    for (const auto& [path, time] : before) {
        EXPECT_EQ(TimeOf(path), time) << path;
    }

    request.DryRun = false;
    const SiteUpdate update = UpdateSite(request);
    // The real run must agree with the dry run page by page; just the announced changes turn into
    // Updated.
    std::map<std::string, PageState> updated = expected;
    for (auto& [name, state] : updated) {
        state = state == PageState::WillChange ? PageState::Updated : state;
    }
    EXPECT_EQ(States(update), updated);
    const SiteSummary summary = update.Summary();
    // The counts add up to 5 + 1 + 1 + 0 + 6 = 13, the number of entries in the map, so no page
    // was reported twice.
    EXPECT_EQ(summary.Updated, 5u);
    EXPECT_EQ(summary.Current, 1u);
    EXPECT_EQ(summary.WithoutMenu, 1u);
    EXPECT_EQ(summary.Failed, 0u);
    EXPECT_EQ(summary.Skipped, 6u);
    EXPECT_FALSE(update.Cancelled());
    EXPECT_EQ(ReadBytes(site_ / "index.html"), WithMenu(Page("home"), kNew));
    EXPECT_EQ(ReadBytes(site_ / "a/b/c/deep.htm"), WithMenuIn({"a", "b", "c"}, Page("deep"), kNew))
        << "the addresses for the page's folder below the root";
    // Saving under the link's name by a rename would have put a regular file in its place.
    EXPECT_TRUE(fs::is_symlink(site_ / "a/home.html"));
    EXPECT_EQ(ReadBytes(site_ / "a/notes.txt"), WithMenu(Page("notes"), kOld));
    EXPECT_EQ(ReadBytes(root_ / "outside.html"), WithMenu(Page("outside"), kOld));

    // The second time every page is current: no byte and no time changes.
    std::map<std::string, std::string> bytes;
    // Taken after the first update, since that gave the rewritten pages new times.
    std::map<std::string, FileTime> times;
    for (const auto& entry : fs::recursive_directory_iterator(site_)) {
        if (!entry.is_symlink() && entry.is_regular_file()) {
            bytes[entry.path().string()] = ReadBytes(entry.path());
            times[entry.path().string()] = TimeOf(entry.path());
        }
    }
    const SiteUpdate again = UpdateSite(request);
    // The five pages just updated and the one that was current from the start.
    EXPECT_EQ(again.Summary().Current, 6u);
    EXPECT_EQ(again.Summary().Updated, 0u);
    for (const auto& [path, content] : bytes) {
        EXPECT_EQ(ReadBytes(path), content) << path;
        EXPECT_EQ(TimeOf(path), times[path]) << path;
    }
}

TEST_F(SiteUpdateTest, APageChangedWhileTheUpdateRunsIsLeftAlone) {
    Put("a.html", WithMenu(Page("a"), kOld));
    Put("b.html", Page("no menu"));
    Put("c.html", WithMenu(Page("c"), kOld));
    // One thread reads a, b and c in order and writes a and c together at
    // the end: b's report comes in between.
    SiteUpdateRequest request = Request();
    request.Threads = 1;
    // The edited text still holds the old menu, so the page fails because the file changed and not
    // because there is nothing to update.
    const std::string edited = WithMenu(Page("a, edited"), kOld);
    SiteProgress progress;
    // When b is reported, a has been read but not yet written, which is the gap this edit has to
    // hit.
    progress.PageDone = [&](std::size_t, const PageReport& page, std::size_t, std::size_t) {
        if (page.Path.filename() == "b.html") {
            WriteBytes(site_ / "a.html", edited);
        }
    };
    const SiteUpdate update = UpdateSite(request, progress);
    ASSERT_EQ(update.Pages().size(), 3u);
    EXPECT_EQ(update.Pages()[0].State, PageState::Failed);
    EXPECT_EQ(update.Pages()[0].Reason, "changed on disk since it was read");
    EXPECT_EQ(update.Pages()[2].State, PageState::Updated);
    EXPECT_EQ(ReadBytes(site_ / "a.html"), edited);
    // The refused page does not hold back the other one written along with it.
    EXPECT_EQ(ReadBytes(site_ / "c.html"), WithMenu(Page("c"), kNew));
}

TEST_F(SiteUpdateTest, RestorePutsBackEveryPageNotChangedSince) {
    std::map<std::string, std::string> old;
    for (const char* name : {"a.html", "b/b.html", "c.html", "d.html"}) {
        old[name] = WithMenu(Page(name), kOld);
        Put(name, old[name]);
    }
    // Already has the new menu, so the update does not write it and the restore must not count it:
    // four pages, not five.
    Put("current.html", WithMenu(Page("current"), kNew));
    // An unusual mode, so that finding it again at the end cannot come from the default for new
    // files. It has to survive two writes, the update and the restore.
    fs::permissions(site_ / "c.html", fs::perms(0604));
    SiteUpdateRequest request = Request();
    request.KeepPrevious = true;
    const SiteUpdate update = UpdateSite(request);
    ASSERT_EQ(update.Summary().Updated, 4u);
    ASSERT_TRUE(update.CanRestore());
    const std::string edited = "edited after the update\n";
    WriteBytes(site_ / "d.html", edited);

    std::size_t reports = 0;
    SiteProgress progress;
    // The count has to rise by one with each report, from 1 to 4, and the page that cannot be
    // restored counts too.
    progress.PageDone = [&](std::size_t, const PageReport&, std::size_t done, std::size_t total) {
        ++reports;
        EXPECT_EQ(done, reports);
        EXPECT_EQ(total, 4u);
    };
    const SiteUpdate restored = RestorePrevious(update, progress);
    EXPECT_EQ(reports, 4u);
    ASSERT_EQ(restored.Pages().size(), 4u) << "the pages the update wrote";
    for (const PageReport& page : restored.Pages()) {
        const std::string name = page.Path.lexically_relative(site_).string();
        if (name == "d.html") {
            EXPECT_EQ(page.State, PageState::Failed);
            EXPECT_EQ(page.Reason, "changed since the update wrote it");
            EXPECT_EQ(ReadBytes(page.Path), edited);
        } else {
            EXPECT_EQ(page.State, PageState::Restored) << name;
            EXPECT_EQ(ReadBytes(page.Path), old[name]) << name;
        }
    }
    EXPECT_EQ(fs::status(site_ / "c.html").permissions(), fs::perms(0604));
    EXPECT_EQ(ReadBytes(site_ / "current.html"), WithMenu(Page("current"), kNew));

    // Without previous versions there is nothing to restore.
    EXPECT_FALSE(UpdateSite(Request()).CanRestore());
}

// The previous versions go to a file without a name in $TMPDIR: a folder
// given there is used, one that cannot hold the file fails the pages.
TEST_F(SiteUpdateTest, PreviousVersionsAreKeptInTmpdir) {
    const char* const given = std::getenv("TMPDIR");
    // Copied at once, because a later setenv may invalidate the pointer from getenv. After that
    // the pointer serves just to tell whether the variable was set.
    const std::string saved = given != nullptr ? given : "";
    const fs::path temporary = root_ / "tmp";
    fs::create_directory(temporary);
    // Counts the open descriptors of this process whose file lies in the folder; this also finds a
    // file that no longer has a name. The added slash keeps a sibling such as tmp2 from matching,
    // and a descriptor that cannot be read counts as 0.
    const auto openIn = [](const fs::path& folder) {
        std::size_t found = 0;
        for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            found += fs::read_symlink(fd.path(), error).string().starts_with(folder.string() + "/");
        }
        return found;
    };
    Put("a.html", WithMenu(Page("a"), kOld));
    SiteUpdateRequest request = Request();
    request.KeepPrevious = true;

    ::setenv("TMPDIR", temporary.c_str(), 1);
    {
        // The result keeps the file with the previous versions open, so it lives in a block of its
        // own: one descriptor while it exists, none after it is gone.
        const SiteUpdate update = UpdateSite(request);
        EXPECT_EQ(update.Summary().Updated, 1u);
        EXPECT_EQ(openIn(temporary), 1u);
        EXPECT_TRUE(fs::is_empty(temporary)) << "the file has no name";
        EXPECT_EQ(RestorePrevious(update).Summary().Restored, 1u);
    }
    EXPECT_EQ(openIn(temporary), 0u);
    EXPECT_EQ(ReadBytes(site_ / "a.html"), WithMenu(Page("a"), kOld));

    ::setenv("TMPDIR", (root_ / "missing").c_str(), 1);
    // The restore above brought the old menu back, so the page is due for a change again. It must
    // stay unwritten when its previous version has nowhere to go.
    const SiteUpdate failed = UpdateSite(request);
    ASSERT_EQ(failed.Pages().size(), 1u);
    EXPECT_EQ(failed.Pages()[0].State, PageState::Failed);
    EXPECT_EQ(failed.Pages()[0].Reason, "its previous version could not be kept");
    EXPECT_EQ(ReadBytes(site_ / "a.html"), WithMenu(Page("a"), kOld));
    // The environment belongs to the whole test process. A variable that was not set is removed
    // again, as an empty value is not the same as none.
    if (given != nullptr) {
        ::setenv("TMPDIR", saved.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
}

TEST_F(SiteUpdateTest, CancelStopsBetweenPages) {
    for (const char* name : {"a.html", "b.html", "c.html", "d.html"}) {
        Put(name, Page(name));
    }
    SiteUpdateRequest request = Request();
    request.Threads = 1;
    std::stop_source stop;
    std::size_t total = 0;
    SiteProgress progress;
    progress.Started = [&](std::size_t pages) { total = pages; };
    // With one thread the stop is requested before the second page is taken up, so one page is
    // finished and the other three stay Waiting.
    progress.PageDone = [&](std::size_t, const PageReport&, std::size_t, std::size_t) { stop.request_stop(); };
    const SiteUpdate update = UpdateSite(request, progress, stop.get_token());
    EXPECT_EQ(total, 4u);
    EXPECT_TRUE(update.Cancelled());
    EXPECT_EQ(update.Summary().WithoutMenu, 1u);
    EXPECT_EQ(update.Summary().Waiting, 3u);
}

TEST_F(SiteUpdateTest, FailuresAreReportedAndTheRestGoesOn) {
    Put("a.html", WithMenu(Page("a"), kOld));
    Put("by-hand.html", [] {
        std::string page = WithMenu(Page("by hand"), kOld);
        // Adds a class to the menu's select tag, 8 being the length of the text replaced. Should
        // the generated code have no such tag, replace throws and the test fails instead of
        // checking an unedited page.
        page.replace(page.find("<select "), 8, "<select class=\"mine\" ");
        return page;
    }());
    SiteUpdateRequest request = Request();
    // Given second but expected first in the reports, so the indexes below do not follow the order
    // of Paths.
    request.Paths.push_back(root_ / "missing");
    const SiteUpdate update = UpdateSite(request);
    const std::vector<PageReport>& pages = update.Pages();
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].Path, root_ / "missing");
    EXPECT_EQ(pages[0].State, PageState::Failed);
    EXPECT_EQ(pages[0].Reason, std::make_error_code(std::errc::no_such_file_or_directory).message());
    EXPECT_EQ(pages[1].State, PageState::Updated);
    EXPECT_EQ(pages[2].State, PageState::Failed);
    EXPECT_EQ(pages[2].Reason, "its menu Nav was changed by hand; left alone");

    // An exception from the progress stops the work and comes back out.
    SiteProgress progress;
    progress.PageDone = [](std::size_t, const PageReport&, std::size_t, std::size_t) {
        throw std::runtime_error("window gone");
    };
    EXPECT_THROW(UpdateSite(request, progress), std::runtime_error);
}

}  // namespace
}  // namespace valtrove::core
