#include "core/site_update.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "core/files.h"
#include "core/menu_script.h"
#include "core/page_insert.h"
#include "core/page_menu.h"
#include "core/page_place.h"
#include "core/page_policy.h"
#include "core/stamped_save.h"

namespace valtrove::core {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kChangedOnDisk = "changed on disk since it was read";
constexpr std::string_view kChangedSinceUpdate = "changed since the update wrote it";

// The system's words for an error number; safe on any thread.
std::string ErrorText(int code) {
    return std::system_category().message(code);
}

std::string ReasonOf(const FileError& error) {
    if (dynamic_cast<const FileTooLarge*>(&error) != nullptr) {
        return "too large (over " + std::to_string(kMaxInputFile >> 20) + " MB)";
    }
    if (std::string reason = error.Reason(); !reason.empty()) {
        return reason;
    }
    return error.what();
}

// A disk (or the account's share of it) that is full.
bool IsNoRoom(int code) {
    return code == ENOSPC || code == EDQUOT;
}

bool MatchesAny(const std::string& name, const std::vector<std::string>& include) {
    for (const std::string_view pattern : kPagePatterns) {
        if (::fnmatch(std::string(pattern).c_str(), name.c_str(), FNM_CASEFOLD) == 0) {
            return true;
        }
    }
    return std::any_of(include.begin(), include.end(), [&name](const std::string& pattern) {
        return ::fnmatch(pattern.c_str(), name.c_str(), 0) == 0;
    });
}

struct FoundPage {
    fs::path Path;       // as shown
    fs::path Key;        // the file it is, for leaving out a file found twice
    std::string Reason;  // a path that could not be searched, or why it was skipped
    bool ViaLink = false;
    bool Skipped = false;
    fs::path Root{};  // the folder it was found in, as given; empty for a page named on its own
};

// Why an entry that is neither a folder nor a regular file is no page.
std::string NotAFileReason(fs::file_type type) {
    std::string_view kind = "an unknown kind of file";
    switch (type) {
    case fs::file_type::fifo:
        kind = "a pipe";
        break;
    case fs::file_type::character:
    case fs::file_type::block:
        kind = "a device";
        break;
    case fs::file_type::socket:
        kind = "a socket";
        break;
    default:
        break;
    }
    return std::string(kNotAFile) + std::string(kind);
}

// Whether `path` (a real path, links resolved) lies inside the folder
// `root` (a real path too).
bool IsInside(const fs::path& path, const fs::path& root) {
    const fs::path relative = path.lexically_relative(root);
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

// The pages under the request's paths, each file once, in order of their
// paths; paths that could not be searched come with a reason.
std::vector<FoundPage> FindPages(const SiteUpdateRequest& request, std::stop_token stop) {
    std::vector<FoundPage> found;
    const auto failed = [&found](const fs::path& path, const std::error_code& error) {
        found.push_back({path, {}, error.message()});
    };
    for (const fs::path& given : request.Paths) {
        std::error_code error;
        const fs::file_status status = fs::status(given, error);
        if (error) {
            failed(given, error);
            continue;
        }
        if (fs::is_regular_file(status)) {
            found.push_back({given, fs::weakly_canonical(given, error), {}});
            continue;
        }
        if (!fs::is_directory(status)) {
            found.push_back({given, {}, "not a page or a folder"});
            continue;
        }
        // Keys under a folder are its real path and the names below it;
        // only links to pages need resolving.
        const fs::path root = fs::canonical(given, error);
        std::vector<std::pair<fs::path, fs::path>> folders{{given, root}};
        while (!folders.empty() && !stop.stop_requested()) {
            const auto [folder, key] = std::move(folders.back());
            folders.pop_back();
            fs::directory_iterator entries(folder, error);
            if (error) {
                failed(folder, error);
                continue;
            }
            for (; entries != fs::directory_iterator(); entries.increment(error)) {
                const fs::directory_entry& entry = *entries;
                const fs::path name = entry.path().filename();
                const fs::file_status own = entry.symlink_status(error);
                if (error) {
                    failed(entry.path(), error);
                    continue;
                }
                const auto skipped = [&found, &entry, &given](std::string reason) {
                    found.push_back({entry.path(), {}, std::move(reason), false, true, given});
                };
                if (fs::is_directory(own)) {
                    folders.emplace_back(entry.path(), key / name);
                    continue;
                }
                if (fs::is_symlink(own)) {
                    std::error_code linkError;
                    const fs::file_status target = entry.status(linkError);
                    if (!linkError && fs::is_directory(target)) {
                        skipped(std::string(kLinkToFolder));
                        continue;
                    }
                    if (!MatchesAny(name.string(), request.Include)) {
                        continue;
                    }
                    if (linkError || !fs::exists(target)) {
                        skipped(std::string(kLinkToNoFile) +
                                (linkError ? linkError : std::make_error_code(std::errc::no_such_file_or_directory))
                                    .message());
                    } else if (!fs::is_regular_file(target)) {
                        skipped(NotAFileReason(target.type()));
                    } else if (fs::path real = fs::canonical(entry.path(), linkError);
                               linkError || !IsInside(real, root)) {
                        // Only pages of the folder are written: a link may
                        // lead anywhere the account may write.
                        skipped(linkError ? std::string(kLinkToNoFile) + linkError.message()
                                          : std::string(kLinkOutside));
                    } else {
                        found.push_back({entry.path(), std::move(real), {}, true, false, given});
                    }
                    continue;
                }
                if (!MatchesAny(name.string(), request.Include)) {
                    continue;
                }
                if (fs::is_regular_file(own)) {
                    found.push_back({entry.path(), key / name, {}, false, false, given});
                } else {
                    skipped(NotAFileReason(own.type()));
                }
            }
            if (error) {
                failed(folder, error);
            }
        }
    }
    // A file found twice (named twice, or through a link) is updated once,
    // under its own name where it was found by it.
    std::stable_sort(found.begin(), found.end(),
                     [](const FoundPage& a, const FoundPage& b) { return a.ViaLink < b.ViaLink; });
    std::set<fs::path> seen;
    std::erase_if(found, [&seen](const FoundPage& page) {
        return page.Reason.empty() && !page.Key.empty() && !seen.insert(page.Key).second;
    });
    std::sort(found.begin(), found.end(), [](const FoundPage& a, const FoundPage& b) { return a.Path < b.Path; });
    return found;
}

// How many pages a thread writes before it syncs them: each holds an open
// file until its batch is committed, and the process may have only so many.
std::size_t BatchLimit(unsigned threads) {
    struct ::rlimit files {};
    std::size_t open = 1024;
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
        open = static_cast<std::size_t>(files.rlim_cur);
    }
    const std::size_t spare = open > 256 ? (open - 128) / 2 : 64;
    // Each thread has a batch being written and one being committed.
    return std::clamp<std::size_t>(spare / (2 * std::max(threads, 1u)), 4, 1024);
}

unsigned ThreadCount(unsigned asked, std::size_t pages) {
    unsigned threads = asked != 0 ? asked : std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::clamp<std::size_t>(pages, 1, threads));
}

// What becomes of one page: its final state, or bytes to save.
struct Step {
    PageState State = PageState::Failed;
    std::string Reason;
    std::string Warning;
    bool Save = false;
    std::string Bytes;
    FileStamp Expected;
};

// Runs `prepare` for every page not yet final on a pool of threads, saves
// what it asks to save in batches, and reports each page's final state.
//
// A batch holds its new files beside their pages until it is committed, so
// a full disk needs room for them on top of what the site grows by. Once a
// write finds no room, each thread commits what it holds, and the pages are
// saved one at a time by the whole pool. A page that then finds no room,
// with no other new file held anywhere, stops the work early.
class Pool {
public:
    using Prepare = std::function<Step(std::size_t index)>;
    using Saved = std::function<void(std::size_t index, const FileStamp& stamp)>;

    Pool(std::vector<PageReport>& pages, const SiteProgress& progress, std::stop_token stop)
        : pages_(pages), progress_(progress), stopCallback_(stop, [this] { stop_.request_stop(); }) {}

    // Reports the pages already final (found failed or skipped) on this
    // thread.
    void ReportFinal() {
        for (std::size_t i = 0; i < pages_.size(); ++i) {
            if (pages_[i].State != PageState::Waiting) {
                Report(i, pages_[i].State, pages_[i].Reason);
            }
        }
    }

    // `done`: the state of a page saved; `changed`: the reason of one whose
    // stamp no longer matched.
    void Run(unsigned threads, const Prepare& prepare, PageState done, std::string_view changed, const Saved& saved) {
        std::vector<std::size_t> todo;
        for (std::size_t i = 0; i < pages_.size(); ++i) {
            if (pages_[i].State == PageState::Waiting) {
                todo.push_back(i);
            }
        }
        threads = ThreadCount(threads, todo.size());
        const std::size_t limit = BatchLimit(threads);
        const std::shared_ptr<TemporaryScan> scan = MakeTemporaryScan();
        std::atomic<std::size_t> next{0};
        {
            std::vector<std::jthread> workers;
            for (unsigned t = 0; t < threads; ++t) {
                workers.emplace_back([&] { Work(todo, next, limit, scan, prepare, done, changed, saved); });
            }
        }
        SyncFolders(folders_);
        if (error_) {
            std::rethrow_exception(error_);
        }
    }

    bool Stopped() const { return stop_.stop_requested(); }
    // Why the work stopped by itself; empty when it did not.
    std::string StoppedEarly() {
        const std::lock_guard lock(mutex_);
        return stoppedEarly_;
    }

private:
    // Takes pages until none is left. A full batch is committed on a thread
    // of its own while this one goes on with the next: the sync and the
    // renames wait on the disk, the reading and writing of pages need the
    // processor. One commit at a time is under way for each worker.
    void Work(const std::vector<std::size_t>& todo, std::atomic<std::size_t>& next, std::size_t limit,
              const std::shared_ptr<TemporaryScan>& scan, const Prepare& prepare, PageState done,
              std::string_view changed, const Saved& saved) {
        auto batch = std::make_unique<SaveBatch>(scan);
        std::vector<std::size_t> batched;
        std::jthread committing;
        const auto commitTask = [this, done, changed, &saved](std::unique_ptr<SaveBatch> full,
                                                              std::vector<std::size_t> indices) {
            try {
                Commit(*full, indices, done, changed, saved);
            } catch (...) {
                const std::lock_guard lock(mutex_);
                error_ = error_ ? error_ : std::current_exception();
                stop_.request_stop();
            }
            Landed(indices.size());
        };
        const auto commit = [&] {
            if (committing.joinable()) {
                committing.join();
            }
            committing = std::jthread(commitTask, std::move(batch), std::move(batched));
            batch = std::make_unique<SaveBatch>(scan);
            batched.clear();
        };
        // What this thread holds goes in place before it waits for room.
        const auto commitNow = [&] {
            if (committing.joinable()) {
                committing.join();
            }
            commitTask(std::exchange(batch, std::make_unique<SaveBatch>(scan)), std::exchange(batched, {}));
        };
        const std::stop_token stop = stop_.get_token();
        while (!stop.stop_requested()) {
            const std::size_t at = next.fetch_add(1);
            if (at >= todo.size()) {
                break;
            }
            const std::size_t index = todo[at];
            Step step;
            try {
                step = prepare(index);
            } catch (const FileError& error) {
                step.Reason = ReasonOf(error);
            } catch (const std::bad_alloc&) {
                step.Reason = "out of memory";
            }
            if (!step.Warning.empty()) {
                const std::lock_guard lock(mutex_);
                pages_[index].Warning = std::move(step.Warning);
            }
            if (!step.Save) {
                Report(index, step.State, step.Reason);
                continue;
            }
            if (noRoom_) {
                commitNow();
                SaveAlone(index, step, scan, done, changed, saved);
                continue;
            }
            Holding(1);
            try {
                batch->Add(pages_[index].Path, step.Bytes, step.Expected);
                batched.push_back(index);
            } catch (const FileError& error) {
                Landed(1);
                if (IsNoRoom(error.Code())) {
                    noRoom_ = true;
                    commitNow();
                    SaveAlone(index, step, scan, done, changed, saved);
                } else {
                    Report(index, PageState::Failed, ReasonOf(error));
                }
                continue;
            }
            if (batch->Size() >= limit) {
                commit();
            }
        }
        commit();
    }

    // Saves one page while no other thread saves, once the disk is short of
    // room. A page that finds no room waits until no thread holds a new
    // file any more and is tried once again; the second time the work
    // stops. A page not tried because the work stopped stays Waiting.
    void SaveAlone(std::size_t index, const Step& step, const std::shared_ptr<TemporaryScan>& scan, PageState done,
                   std::string_view changed, const Saved& saved) {
        const std::lock_guard alone(alone_);
        for (int attempt = 0;; ++attempt) {
            if (stop_.stop_requested()) {
                return;
            }
            SaveBatch one(scan);
            try {
                one.Add(pages_[index].Path, step.Bytes, step.Expected);
            } catch (const FileError& error) {
                if (IsNoRoom(error.Code()) && attempt == 0) {
                    std::unique_lock lock(heldMutex_);
                    landed_.wait(lock, [this] { return held_ == 0; });
                    continue;
                }
                Report(index, PageState::Failed, ReasonOf(error));
                if (IsNoRoom(error.Code())) {
                    const std::lock_guard lock(mutex_);
                    stoppedEarly_ = ErrorText(error.Code());
                    stop_.request_stop();
                }
                return;
            }
            Commit(one, {index}, done, changed, saved);
            return;
        }
    }

    // Counts the new files held by uncommitted batches.
    void Holding(std::size_t files) {
        const std::lock_guard lock(heldMutex_);
        held_ += files;
    }
    void Landed(std::size_t files) {
        {
            const std::lock_guard lock(heldMutex_);
            held_ -= files;
        }
        landed_.notify_all();
    }

    void Commit(SaveBatch& batch, const std::vector<std::size_t>& indices, PageState done, std::string_view changed,
                const Saved& saved) {
        std::set<fs::path> folders;
        const std::vector<SaveBatch::Outcome> outcomes = batch.Commit(folders);
        for (std::size_t k = 0; k < outcomes.size(); ++k) {
            const SaveBatch::Outcome& outcome = outcomes[k];
            if (outcome.Saved) {
                if (saved) {
                    saved(indices[k], outcome.Stamp);
                }
                Report(indices[k], done, {});
            } else {
                noRoom_ = noRoom_ || IsNoRoom(outcome.Error);
                Report(indices[k], PageState::Failed,
                       outcome.Changed ? std::string(changed) : ErrorText(outcome.Error));
            }
        }
        const std::lock_guard lock(mutex_);
        folders_.merge(folders);
    }

    void Report(std::size_t index, PageState state, std::string reason) {
        const std::lock_guard lock(mutex_);
        PageReport& page = pages_[index];
        page.State = state;
        page.Reason = std::move(reason);
        ++done_;
        if (!progress_.PageDone || error_) {
            return;
        }
        try {
            progress_.PageDone(index, page, done_, pages_.size());
        } catch (...) {
            error_ = std::current_exception();
            stop_.request_stop();
        }
    }

    std::vector<PageReport>& pages_;
    const SiteProgress& progress_;
    std::stop_source stop_;
    std::stop_callback<std::function<void()>> stopCallback_;
    std::mutex mutex_;  // guards the reports, the count, the folders, the error and stoppedEarly_
    std::size_t done_ = 0;
    std::set<fs::path> folders_;
    std::exception_ptr error_;
    std::string stoppedEarly_;
    // Set once a write found the disk full: from then on one page at a time.
    std::atomic<bool> noRoom_{false};
    std::mutex alone_;
    std::mutex heldMutex_;
    std::condition_variable landed_;
    std::size_t held_ = 0;  // new files written and not yet committed, on all threads
};

}  // namespace

namespace {

// A file without a name in $TMPDIR (else /tmp), gone when it is closed; null
// when none can be made there.
std::FILE* OpenUnnamedTemporary() {
    const char* given = std::getenv("TMPDIR");
    const std::string folder = given != nullptr && *given != '\0' ? given : "/tmp";
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // A file system without unnamed files: a named one, unlinked at once.
        std::string name = folder + "/.valtrove-previous-XXXXXX";
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) {
            ::unlink(name.c_str());
        }
    }
    if (fd < 0) {
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "w+b");
    if (file == nullptr) {
        ::close(fd);
    }
    return file;
}

// The script file written into each folder once, for all the pages there
// that name it.
class ScriptFiles {
public:
    // Empty when the folder holds the file; else why it could not be written.
    std::string Ensure(const fs::path& folder) {
        const std::lock_guard lock(mutex_);
        const auto [found, added] = reasons_.try_emplace(folder);
        if (added) {
            try {
                WriteMenuScript(folder);
            } catch (const FileError& error) {
                found->second =
                    "cannot write " + (folder / std::string(kMenuScriptFileName)).string() + ": " + ReasonOf(error);
            }
        }
        return found->second;
    }

private:
    std::mutex mutex_;
    std::map<fs::path, std::string> reasons_;
};

fs::path FolderOf(const fs::path& page) {
    const fs::path folder = page.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

}  // namespace

// The previous versions, in an unnamed temporary file: a site's pages may
// not fit in memory.
struct SiteUpdate::Kept {
    struct Version {
        std::uint64_t Offset = 0;
        std::uint64_t Size = 0;
        FileStamp Written;  // of the page the update wrote
        bool WasWritten = false;
    };

    Kept() : file(OpenUnnamedTemporary()) {}
    ~Kept() {
        if (file != nullptr) {
            std::fclose(file);
        }
    }
    Kept(const Kept&) = delete;
    Kept& operator=(const Kept&) = delete;

    // False when the bytes could not be kept.
    bool Keep(std::size_t index, std::string_view bytes) {
        const std::lock_guard lock(mutex);
        if (file == nullptr || ::fseeko(file, static_cast<off_t>(end), SEEK_SET) != 0 ||
            std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fflush(file) != 0) {
            return false;
        }
        versions[index] = Version{end, bytes.size(), {}, false};
        end += bytes.size();
        return true;
    }

    void Written(std::size_t index, const FileStamp& stamp) {
        const std::lock_guard lock(mutex);
        Version& version = versions.at(index);
        version.Written = stamp;
        version.WasWritten = true;
    }

    std::optional<Version> Find(std::size_t index) {
        const std::lock_guard lock(mutex);
        const auto found = versions.find(index);
        if (found == versions.end() || !found->second.WasWritten) {
            return std::nullopt;
        }
        return found->second;
    }

    std::optional<std::string> Load(const Version& version) {
        const std::lock_guard lock(mutex);
        std::string bytes(version.Size, '\0');
        if (::fseeko(file, static_cast<off_t>(version.Offset), SEEK_SET) != 0 ||
            std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
            return std::nullopt;
        }
        return bytes;
    }

    std::mutex mutex;
    std::FILE* file;
    std::uint64_t end = 0;
    std::map<std::size_t, Version> versions;
};

SiteUpdate::SiteUpdate() = default;
SiteUpdate::SiteUpdate(SiteUpdate&&) noexcept = default;
SiteUpdate& SiteUpdate::operator=(SiteUpdate&&) noexcept = default;
SiteUpdate::~SiteUpdate() = default;

SiteSummary SiteUpdate::Summary() const {
    SiteSummary summary;
    for (const PageReport& page : pages_) {
        switch (page.State) {
        case PageState::Waiting:
            ++summary.Waiting;
            break;
        case PageState::WillChange:
            ++summary.WillChange;
            break;
        case PageState::Updated:
            ++summary.Updated;
            break;
        case PageState::Current:
            ++summary.Current;
            break;
        case PageState::WithoutMenu:
            ++summary.WithoutMenu;
            break;
        case PageState::Failed:
            ++summary.Failed;
            break;
        case PageState::Restored:
            ++summary.Restored;
            break;
        case PageState::Skipped:
            ++summary.Skipped;
            break;
        }
    }
    return summary;
}

bool SiteUpdate::CanRestore() const {
    if (!kept_) {
        return false;
    }
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        if (pages_[i].State == PageState::Updated && kept_->Find(i)) {
            return true;
        }
    }
    return false;
}

SiteUpdate UpdateSite(const SiteUpdateRequest& request, const SiteProgress& progress, std::stop_token stop) {
    SiteUpdate result;
    std::vector<fs::path> roots;  // of each page; empty for none
    for (FoundPage& page : FindPages(request, stop)) {
        roots.push_back(request.SiteRoot.empty() ? std::move(page.Root) : request.SiteRoot);
        PageReport& report = result.pages_.emplace_back();
        report.Path = std::move(page.Path);
        if (!page.Reason.empty()) {
            report.State = page.Skipped ? PageState::Skipped : PageState::Failed;
            report.Reason = std::move(page.Reason);
        }
    }
    if (request.KeepPrevious && !request.DryRun) {
        result.kept_ = std::make_shared<SiteUpdate::Kept>();
    }
    if (progress.Started) {
        progress.Started(result.pages_.size());
    }

    const MenuUpdate update(request.Menu, request.OldNames);
    const bool inScriptFile = NeedsScriptFile(update.Menu());
    ScriptFiles scripts;
    PlaceCache places;
    SiteUpdate::Kept* const kept = result.kept_.get();
    const std::vector<PageReport>& pages = result.pages_;
    const auto prepare = [&](std::size_t index) {
        Step step;
        StampedBytes read = ReadWholeFileStamped(pages[index].Path);
        if (!update.MayHold(read.Bytes)) {
            step.State = PageState::WithoutMenu;
            return step;
        }
        // The page's place in the site, and where the script file goes.
        std::optional<fs::path> root;
        if (!roots[index].empty()) {
            root = roots[index];
        }
        const fs::path scriptFolder = !request.ScriptDir.empty() ? request.ScriptDir
                                      : root                     ? *root
                                                                 : FolderOf(pages[index].Path);
        const CodePlace placed = PlaceInSite(update.Menu(), read.Bytes, pages[index].Path, root, scriptFolder, &places);
        PageChange change;
        try {
            change = update.Apply(read.Bytes, placed.Place, placed.ScriptSrc);
        } catch (const CannotInsert& error) {
            step.Reason = error.what();
            return step;
        }
        if (change.Outcome != PageOutcome::WithoutMenu && !placed.Refusal.empty()) {
            step.Reason = placed.Refusal;
            return step;
        }
        if (change.ByHand > 0 && change.Outcome == PageOutcome::WithoutMenu) {
            step.Reason = "its menu " + update.Menu().MenuName + " was changed by hand; left alone";
            return step;
        }
        if (change.Outcome != PageOutcome::WithoutMenu && PolicyStopsMenu(read.Bytes, update.Menu())) {
            step.Warning = kPolicyStopsMenuWarning;
        }
        if (!change.Warning.empty()) {
            step.Warning += (step.Warning.empty() ? "" : "\n") + change.Warning;
        }
        switch (change.Outcome) {
        case PageOutcome::WithoutMenu:
            step.State = PageState::WithoutMenu;
            return step;
        case PageOutcome::Current:
            step.State = PageState::Current;
            return step;
        case PageOutcome::Changed:
            break;
        }
        if (request.DryRun) {
            step.State = PageState::WillChange;
            return step;
        }
        if (inScriptFile) {
            if (std::string reason = scripts.Ensure(scriptFolder); !reason.empty()) {
                step.Reason = std::move(reason);
                return step;
            }
        }
        if (kept != nullptr && !kept->Keep(index, read.Bytes)) {
            step.Reason = "its previous version could not be kept";
            return step;
        }
        step.Save = true;
        step.Bytes = std::move(change.Bytes);
        step.Expected = read.Stamp;
        return step;
    };
    Pool pool(result.pages_, progress, stop);
    pool.ReportFinal();
    Pool::Saved saved;
    if (kept != nullptr) {
        saved = [kept](std::size_t index, const FileStamp& stamp) { kept->Written(index, stamp); };
    }
    pool.Run(request.Threads, prepare, PageState::Updated, kChangedOnDisk, saved);
    result.stoppedEarly_ = pool.StoppedEarly();
    result.cancelled_ = pool.Stopped() && result.stoppedEarly_.empty() && result.Summary().Waiting > 0;
    return result;
}

SiteUpdate RestorePrevious(const SiteUpdate& update, const SiteProgress& progress, std::stop_token stop,
                           unsigned threads) {
    SiteUpdate result;
    std::vector<std::size_t> from;  // the update's index of each page
    for (std::size_t i = 0; i < update.pages_.size(); ++i) {
        if (update.pages_[i].State == PageState::Updated && update.kept_ && update.kept_->Find(i)) {
            result.pages_.push_back({update.pages_[i].Path, PageState::Waiting, {}, {}});
            from.push_back(i);
        }
    }
    if (progress.Started) {
        progress.Started(result.pages_.size());
    }
    SiteUpdate::Kept* const kept = update.kept_.get();
    const auto prepare = [&](std::size_t index) {
        Step step;
        const std::optional<SiteUpdate::Kept::Version> version = kept->Find(from[index]);
        std::optional<std::string> bytes = version ? kept->Load(*version) : std::nullopt;
        if (!bytes) {
            step.Reason = "its previous version could not be read back";
            return step;
        }
        step.Save = true;
        step.Bytes = std::move(*bytes);
        step.Expected = version->Written;
        return step;
    };
    Pool pool(result.pages_, progress, stop);
    pool.Run(threads, prepare, PageState::Restored, kChangedSinceUpdate, {});
    result.stoppedEarly_ = pool.StoppedEarly();
    result.cancelled_ = pool.Stopped() && result.stoppedEarly_.empty() && result.Summary().Waiting > 0;
    return result;
}

}  // namespace valtrove::core
