#pragma once
// Brings a menu up to date in every page of a site that holds it: the pages
// are found in folders, read, updated (core/page_menu.h) and written on a
// pool of threads, each page atomically with the rules of SaveFile, synced
// in batches (core/stamped_save.h). Only pages that hold the menu change; a
// page already current is not written, and a page that changed on disk
// between its reading and its writing is left alone and reported.
//
// UpdateSite blocks until the work is done or cancelled; a window runs it on
// a thread of its own and follows it through SiteProgress.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/menu_definition.h"

namespace valtrove::core {

// The file names a folder is searched for, in any case.
inline constexpr std::string_view kPagePatterns[] = {"*.html", "*.htm", "*.xhtml", "*.shtml"};

struct SiteUpdateRequest {
    MenuDefinition Menu;                // the menu as it is now
    std::vector<std::string> OldNames;  // names it had before (a renamed menu)
    // Pages and folders. A folder is searched with its subfolders for file
    // names that match kPagePatterns or Include; links to folders inside it
    // are not followed, links to pages are when the page lies inside the
    // folder. What the search passes by is listed as Skipped: a link to a
    // folder, and under a matching name a link to a page outside the
    // folder, a link that leads to no file (a loop, a missing target), a
    // pipe, a device or a socket. A page named here is taken whatever its
    // name.
    std::vector<std::filesystem::path> Paths;
    // The site's root folder: the menu's relative addresses are relative to
    // it, and each page gets them rewritten for its own folder (see
    // core/site_address.h and PlaceInSite). Empty: each folder of Paths is
    // the root of the pages found in it; a page named on its own has none
    // (its addresses as typed).
    std::filesystem::path SiteRoot;
    std::vector<std::string> Include;  // more file name patterns, as the shell's ("*.php")
    bool DryRun = false;               // find what would change; write nothing
    // Where the script file goes when the menu uses it (ScriptStyle::
    // SeparateFile): each page's head code names it by an address relative
    // to the page, and the file is written there once. Empty: at the root,
    // one file for the site, or beside a page that has no root. The file is
    // written (atomically, a
    // link of its name replaced rather than followed; see WriteMenuScript)
    // before the first page that names it, never in a dry run; a page whose
    // script file cannot be written fails and stays as it was.
    std::filesystem::path ScriptDir;
    // Keep the bytes every changed page had, for RestorePrevious (in an
    // unnamed temporary file in $TMPDIR, else /tmp, not in memory).
    bool KeepPrevious = false;
    unsigned Threads = 0;  // 0: one for each processor
};

enum class PageState {
    Waiting,      // not reached: the work was cancelled first
    WillChange,   // dry run: the page holds the menu, not as it is now
    Updated,      // written with the menu as it is now
    Current,      // holds the menu as it is now already; not written
    WithoutMenu,  // holds no menu of the names
    Failed,       // left as it was; Reason says why
    Restored,     // RestorePrevious put its previous bytes back
    Skipped,      // found by the search but not taken as a page; Reason says why
};

// The reasons of skipped entries (the system's words follow the ones that
// end in a colon).
inline constexpr std::string_view kLinkToFolder = "a link to a folder, not followed";
inline constexpr std::string_view kLinkOutside = "a link to a page outside the folder being updated";
inline constexpr std::string_view kLinkToNoFile = "a link that leads to no file: ";
inline constexpr std::string_view kNotAFile = "not a regular file: ";

struct PageReport {
    std::filesystem::path Path;  // as found: a folder of the request joined with the names below it
    PageState State = PageState::Waiting;
    std::string Reason;  // why it failed, without the path; empty otherwise
    // For a page that holds the menu (will change, updated, current): what
    // keeps the menu from working there (kPolicyStopsMenuWarning, for a
    // page whose Content-Security-Policy stops the menu's inline code), or
    // what else the author should know (an XHTML page that was not
    // well-formed before), one warning a line; empty otherwise.
    std::string Warning;
};

struct SiteSummary {
    std::size_t Waiting = 0;
    std::size_t WillChange = 0;
    std::size_t Updated = 0;
    std::size_t Current = 0;
    std::size_t WithoutMenu = 0;
    std::size_t Failed = 0;
    std::size_t Restored = 0;
    std::size_t Skipped = 0;
};

// How a caller follows the work. The calls never overlap: each returns
// before the next one starts, whichever thread makes it. An exception thrown
// by one stops the work; UpdateSite (or RestorePrevious) raises it again once
// the threads have ended.
struct SiteProgress {
    // Once the pages are known, before any is read; on the thread that called
    // UpdateSite. `total` is the length of the report list.
    std::function<void(std::size_t total)> Started;
    // Each time a page gets its final state, with its place in the report
    // list and how many of `total` are final. Made on the worker threads
    // (for paths that could not be searched, on the calling thread before
    // the workers start), so a window passes it on to its own thread.
    std::function<void(std::size_t index, const PageReport& page, std::size_t done, std::size_t total)> PageDone;
};

// What an update did: every page found, in order of their paths.
class SiteUpdate {
public:
    SiteUpdate();
    SiteUpdate(SiteUpdate&&) noexcept;
    SiteUpdate& operator=(SiteUpdate&&) noexcept;
    ~SiteUpdate();

    const std::vector<PageReport>& Pages() const { return pages_; }
    SiteSummary Summary() const;
    // Stopped through its stop token before every page was done.
    bool Cancelled() const { return cancelled_; }
    // Why the work stopped by itself before every page was done (the pages
    // not reached stay Waiting): the system's words for a disk that is full
    // ("No space left on device", "Disk quota exceeded") once a page alone
    // could not be written; empty otherwise.
    const std::string& StoppedEarly() const { return stoppedEarly_; }
    // Whether RestorePrevious has pages to put back.
    bool CanRestore() const;

private:
    friend SiteUpdate UpdateSite(const SiteUpdateRequest&, const SiteProgress&, std::stop_token);
    friend SiteUpdate RestorePrevious(const SiteUpdate&, const SiteProgress&, std::stop_token, unsigned);
    struct Kept;

    std::vector<PageReport> pages_;
    bool cancelled_ = false;
    std::string stoppedEarly_;
    std::shared_ptr<Kept> kept_;  // the previous versions
};

// Finds the pages and brings the menu up to date in each, written for its
// place in the site. Requests with `stop` stop it between pages: pages not
// reached stay Waiting, pages under way are finished. A frameset page that
// holds the bytes of one of the menu's names fails with kFramesetPage; a
// page PlaceInSite refuses fails with its reason, and so does an XHTML page
// that would not be well-formed (NotWellFormed).
//
// Each thread writes a batch of new files before it puts them in the pages'
// places. Once a write finds the disk full, every thread puts its batch in
// place and from then on the pages are written one at a time, so that no
// more room is taken than the site grows by and one page more; when a page
// written alone still finds no room, the work stops early (StoppedEarly).
SiteUpdate UpdateSite(const SiteUpdateRequest& request, const SiteProgress& progress = {}, std::stop_token stop = {});

// Puts back the bytes each page the update wrote had before it (the update
// must have kept them: KeepPrevious), each page atomically as the update
// wrote it. A page changed since the update wrote it is refused and left as
// it is (Failed). The report lists the pages the update wrote.
SiteUpdate RestorePrevious(const SiteUpdate& update, const SiteProgress& progress = {}, std::stop_token stop = {},
                           unsigned threads = 0);

}  // namespace valtrove::core
