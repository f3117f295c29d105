#include "core/files.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <system_error>
#include <utility>

#include "core/stamped_save.h"

#if defined(__unix__) || defined(__APPLE__)
#define VALTROVE_POSIX_FILES 1
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <fstream>
#include <iterator>
#endif

namespace valtrove::core {

namespace {

namespace fs = std::filesystem;

// `code` is the errno of the call that failed, read before anything else can
// change it.
[[noreturn]] void ThrowCannotCreate(const fs::path& path, int code) {
    throw FileError("Cannot create file " + path.string(), code);
}

[[noreturn]] void ThrowCannotOpen(const fs::path& path, int code) {
    throw FileError("Cannot open file " + path.string(), code);
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::string_view kTempInfix = ".tmp-";
constexpr std::size_t kTempSuffixLength = 6;

// "<target>.tmp-XXXXXX" in the target's folder, so the final rename never
// crosses file systems.
fs::path TempPathFor(const fs::path& target) {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof(kAlphabet) - 2);
    std::string suffix(kTempInfix);
    for (std::size_t i = 0; i < kTempSuffixLength; ++i) {
        suffix += kAlphabet[pick(generator)];
    }
    fs::path temp = target;
    temp += suffix;
    return temp;
}

#ifndef VALTROVE_POSIX_FILES
// Follows symbolic links from `path` to the name they finally lead to, which
// need not exist yet. False for a chain that does not end.
bool FollowLinks(fs::path& path) {
    for (int depth = 0; depth < 40; ++depth) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error))) {
            return true;
        }
        const fs::path next = fs::read_symlink(path, error);
        if (error) {
            return false;
        }
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return false;
}
#endif

#ifdef VALTROVE_POSIX_FILES

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int Get() const { return fd_; }
    bool Close() { return ::close(std::exchange(fd_, -1)) == 0; }

private:
    int fd_;
};

// Owns the temporary file until it has been renamed over the target; any
// early exit closes and removes it.
class TempFile {
public:
    explicit TempFile(const fs::path& target) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            fs::path candidate = TempPathFor(target);
            const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                  0666);  // the umask applies
            if (fd >= 0) {
                // Locked while it is written: a later save removes it only
                // once this process is gone. A save that took it for
                // abandoned between the open and the lock has removed it;
                // then another name is tried.
                struct ::stat made {};
                if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &made) != 0 || made.st_nlink == 0) {
                    ::close(fd);
                    continue;
                }
                fd_ = fd;
                path_ = std::move(candidate);
                return;
            }
            error_ = errno;
            if (error_ != EEXIST) {
                return;
            }
        }
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        if (!path_.empty()) {
            ::unlink(path_.c_str());
        }
    }

    bool IsOpen() const { return fd_ >= 0; }
    // Why the file could not be made: the errno of the last attempt.
    int Error() const { return error_; }
    int Get() const { return fd_; }
    const fs::path& Path() const { return path_; }

    bool Close() { return ::close(std::exchange(fd_, -1)) == 0; }
    // After a successful rename the file belongs to the target's name.
    void Release() { path_.clear(); }

private:
    int fd_ = -1;
    int error_ = 0;
    fs::path path_;
};

fs::path FolderOf(const fs::path& path) {
    fs::path folder = path.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

constexpr const char* kOthersLink = "Is another account's link in a shared folder";
constexpr const char* kOthersFile = "Is another account's file in a shared folder";
constexpr const char* kOwnerNotKept = "A new file would not keep its owner, so it cannot be replaced safely";
constexpr const char* kGroupNotKept = "A new file would not keep its group, so it cannot be replaced safely";

// A file is only ever replaced by a new one renamed over it. Rewriting it in
// place has no way back: a kill or a power cut between the write and the
// truncation leaves the new bytes followed by the old file's tail.
[[noreturn]] void ThrowCannotReplace(const fs::path& path, int tempError) {
    if (tempError == EACCES || tempError == EPERM) {
        throw FileError("Cannot create file " + path.string(), tempError,
                        "No new file may be made in its folder (" + std::string(std::strerror(tempError)) +
                            "), so it cannot be replaced safely");
    }
    ThrowCannotCreate(path, tempError);
}

// The system's own rule for folders everybody may write that have the
// sticky bit (/tmp): a link there is followed, and a file there is opened
// for creating, only when it belongs to the account or to the folder's
// owner. Whoever else made it may have planted it.
bool MayUseInSharedFolder(const fs::path& path, const struct ::stat& entry) {
    struct ::stat folder {};
    if (::stat(FolderOf(path).c_str(), &folder) != 0) {
        return false;
    }
    constexpr mode_t shared = S_ISVTX | S_IWOTH;
    return (folder.st_mode & shared) != shared || entry.st_uid == ::geteuid() || entry.st_uid == folder.st_uid;
}

// Follows symbolic links from `path` to the name they finally lead to, which
// need not exist yet. The program reads the links itself, so the system's
// rule for links in shared folders is kept here, at every step.
void FollowLinks(const fs::path& named, fs::path& path) {
    for (int depth = 0; depth < 40; ++depth) {
        struct ::stat entry {};
        if (::lstat(path.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode)) {
            return;
        }
        if (!MayUseInSharedFolder(path, entry)) {
            throw FileError("Cannot create file " + named.string(), EACCES, kOthersLink);
        }
        std::error_code error;
        const fs::path next = fs::read_symlink(path, error);
        if (error) {
            ThrowCannotCreate(named, error.value());
        }
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    ThrowCannotCreate(named, ELOOP);
}

// The reason a file that is neither a regular file nor a folder is not read
// or written.
std::string NotRegularReason(mode_t mode) {
    if (S_ISFIFO(mode)) {
        return "Is a pipe, not a regular file";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "Is a device, not a regular file";
    }
    if (S_ISSOCK(mode)) {
        return "Is a socket, not a regular file";
    }
    return "Not a regular file";
}

[[noreturn]] void ThrowNotRegular(const fs::path& path, mode_t mode) {
    if (S_ISDIR(mode)) {
        ThrowCannotOpen(path, EISDIR);
    }
    throw FileError("Cannot open file " + path.string(), 0, NotRegularReason(mode));
}

bool WriteAll(int fd, std::string_view bytes) {
    ::off_t offset = 0;
    while (!bytes.empty()) {
        const ::ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
        offset += written;
    }
    return true;
}

void SyncFolderOf(const fs::path& path) {
    const Descriptor fd(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0) {
        ::fsync(fd.Get());  // best effort: the new file is already in place
    }
}

// Gives the new file the old one's owner, group and permission bits (only
// root may give a file away, and only the owner's own groups may be set).
// Where the account's own file has a group the account may not give, the
// new file keeps the account's group when that changes nobody's access:
// when the old group's permission bits are those of others. Else, or for
// another account's file, the reason the file cannot be replaced; nullptr
// when the attributes are taken over (errno set when a call failed).
const char* TakeOverAttributes(int fd, const struct ::stat& old) {
    struct ::stat made {};
    if (::fstat(fd, &made) != 0) {
        return "";
    }
    mode_t mode = old.st_mode & 07777;
    if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
        if (made.st_uid != old.st_uid) {
            return kOwnerNotKept;
        }
        if (((mode >> 3) & 07) != (mode & 07)) {
            return kGroupNotKept;
        }
        mode &= ~static_cast<mode_t>(S_ISGID);
    }
    // After the owner, since a change of owner clears the set-id bits.
    return ::fchmod(fd, mode) == 0 ? nullptr : "";
}

bool IsTempNameFor(std::string_view name, std::string_view targetName) {
    if (name.size() != targetName.size() + kTempInfix.size() + kTempSuffixLength ||
        name.substr(0, targetName.size()) != targetName ||
        name.substr(targetName.size(), kTempInfix.size()) != kTempInfix) {
        return false;
    }
    const std::string_view suffix = name.substr(targetName.size() + kTempInfix.size());
    return suffix.find_first_not_of(std::string_view(kAlphabet, sizeof(kAlphabet) - 1)) == std::string_view::npos;
}

// Removes what a killed save left beside `target`.
void RemoveStaleTemporaries(const fs::path& target) {
    const fs::path folder = FolderOf(target);
    const std::string targetName = target.filename().string();
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    while (const ::dirent* entry = ::readdir(dir)) {
        if (IsTempNameFor(entry->d_name, targetName)) {
            RemoveIfAbandoned(folder / entry->d_name);
        }
    }
    ::closedir(dir);
}

#endif  // VALTROVE_POSIX_FILES

}  // namespace

std::string FileError::Reason() const {
    if (!reason_.empty() || code_ == 0) {
        return reason_;
    }
    return std::strerror(code_);
}

std::string FileError::WithReason() const {
    const std::string reason = Reason();
    return reason.empty() ? std::string(what()) : std::string(what()) + ": " + reason;
}

std::string TooLargeMessage(const fs::path& path, std::size_t maxBytes) {
    return "File too large (over " + std::to_string(maxBytes >> 20) + " MB): " + path.string();
}

#ifdef VALTROVE_POSIX_FILES

std::string ReadWholeFile(const fs::path& path, std::size_t maxBytes) {
    // Anything but a regular file is refused before it is opened: opening a
    // pipe waits for a writer, and opening a device may do more than read.
    struct ::stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        ThrowNotRegular(path, info.st_mode);
    }
    // Not waiting either should it have become a pipe since; what was
    // opened is the one to check.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.Get() < 0) {
        ThrowCannotOpen(path, errno);
    }
    if (::fstat(fd.Get(), &info) != 0) {
        ThrowCannotOpen(path, errno);
    }
    if (!S_ISREG(info.st_mode)) {
        ThrowNotRegular(path, info.st_mode);
    }
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        throw FileTooLarge(TooLargeMessage(path, maxBytes));
    }
    std::string text;
    text.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[1 << 16];
    for (;;) {
        if (text.size() > maxBytes) {
            throw FileTooLarge(TooLargeMessage(path, maxBytes));
        }
        const ::ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowCannotOpen(path, errno);
        }
        if (got == 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

bool RemoveIfAbandoned(const fs::path& path) {
    struct ::stat named {};
    if (::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_uid != ::geteuid()) {
        return false;
    }
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    // A saved file may carry the target's permission bits, write-only ones
    // included.
    int descriptor = ::open(path.c_str(), O_RDONLY | flags);
    if (descriptor < 0) {
        descriptor = ::open(path.c_str(), O_WRONLY | flags);
    }
    const Descriptor fd(descriptor);
    struct ::stat opened {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &opened) != 0 || opened.st_ino != named.st_ino ||
        opened.st_dev != named.st_dev) {
        return false;
    }
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        return false;  // its writer still runs
    }
    // Still the same file under that name, so the name removed is the file
    // examined.
    struct ::stat now {};
    if (::lstat(path.c_str(), &now) != 0 || now.st_ino != named.st_ino || now.st_dev != named.st_dev) {
        return false;
    }
    return ::unlink(path.c_str()) == 0;
}

FileInUseMark::FileInUseMark(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    struct ::stat info {};
    if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink == 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

FileInUseMark::~FileInUseMark() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void SaveFile(const fs::path& path, std::string_view bytes) {
    fs::path target = path;
    FollowLinks(path, target);

    // An existing target must be a plain file this account may write:
    // opening it for writing asks the system exactly that and changes nothing.
    struct ::stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) {
        ThrowCannotCreate(path, EISDIR);
    }
    if (exists && !S_ISREG(old.st_mode)) {
        throw FileError("Cannot create file " + path.string(), 0, NotRegularReason(old.st_mode));
    }
    if (exists && !MayUseInSharedFolder(target, old)) {
        throw FileError("Cannot create file " + path.string(), EACCES, kOthersFile);
    }
    if (exists) {
        const Descriptor writable(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
        if (writable.Get() < 0) {
            ThrowCannotCreate(path, errno);
        }
    }

    RemoveStaleTemporaries(target);
    TempFile temp(target);
    if (!temp.IsOpen()) {
        if (exists) {
            ThrowCannotReplace(path, temp.Error());
        }
        ThrowCannotCreate(path, temp.Error());
    }
    if (const char* refused = exists ? TakeOverAttributes(temp.Get(), old) : nullptr) {
        if (*refused == '\0') {
            ThrowCannotCreate(path, errno);
        }
        throw FileError("Cannot create file " + path.string(), EPERM, refused);
    }
    if (!WriteAll(temp.Get(), bytes) || ::fsync(temp.Get()) != 0) {
        ThrowCannotCreate(path, errno);
    }
    // Renamed while still open, so its lock is held until the name is the
    // target's.
    if (::rename(temp.Path().c_str(), target.c_str()) != 0) {
        ThrowCannotCreate(path, errno);
    }
    temp.Release();
    temp.Close();  // the bytes are synced; a late error changes nothing
    SyncFolderOf(target);
}

#else  // standard library only

std::string ReadWholeFile(const fs::path& path, std::size_t maxBytes) {
    std::error_code error;
    const auto status = fs::status(path, error);
    if (!error && fs::exists(status) && !fs::is_regular_file(status)) {
        throw FileError("Cannot open file " + path.string(), 0, "Not a regular file");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ThrowCannotOpen(path, errno);
    }
    std::string text;
    char buffer[1 << 16];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (text.size() > maxBytes) {
            throw FileTooLarge(TooLargeMessage(path, maxBytes));
        }
    }
    if (in.bad()) {
        ThrowCannotOpen(path, errno);
    }
    return text;
}

bool RemoveIfAbandoned(const fs::path&) {
    return false;
}
FileInUseMark::FileInUseMark(const fs::path&) {
}
FileInUseMark::~FileInUseMark() = default;

void SaveFile(const fs::path& path, std::string_view bytes) {
    fs::path target = path;
    if (!FollowLinks(target)) {
        ThrowCannotCreate(path, errno);
    }
    std::error_code error;
    const auto status = fs::status(target, error);
    const bool exists = !error && fs::exists(status);
    if (exists && !fs::is_regular_file(status)) {
        ThrowCannotCreate(path, errno);
    }

    fs::path tempPath;
    std::FILE* file = nullptr;
    for (int attempt = 0; attempt < 100 && file == nullptr; ++attempt) {
        tempPath = TempPathFor(target);
        file = std::fopen(tempPath.string().c_str(), "wbx");
    }
    if (file == nullptr) {
        ThrowCannotCreate(path, errno);
    }
    std::error_code ignored;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
    if (std::fclose(file) != 0 || !written) {
        fs::remove(tempPath, ignored);
        ThrowCannotCreate(path, errno);
    }
    if (exists) {
        fs::permissions(tempPath, status.permissions(), fs::perm_options::replace, ignored);
    }
    fs::rename(tempPath, target, error);
    if (error) {
        fs::remove(tempPath, ignored);
        ThrowCannotCreate(path, errno);
    }
}

#endif

}  // namespace valtrove::core

// Stamped saves and batches of saves (core/stamped_save.h), on the helpers
// of SaveFile above.

namespace valtrove::core {

FileChanged::FileChanged(const std::filesystem::path& path)
    : FileError("File changed on disk since it was read: " + path.string()) {
}

StampedBytes ReadWholeFileStamped(const std::filesystem::path& path, std::size_t maxBytes) {
    // The stamp is taken first: whatever changes the file from then on, the
    // read included, gives it a stamp other than this one.
    const int before = errno;
    std::optional<FileStamp> stamp = StampOf(path);
    if (!stamp) {
        ThrowCannotOpen(path, errno);
    }
    errno = before;
    return StampedBytes{ReadWholeFile(path, maxBytes), *stamp};
}

void SaveFileIfUnchanged(const std::filesystem::path& path, std::string_view bytes, const FileStamp& expected) {
    SaveBatch batch;
    batch.Add(path, bytes, expected);
    std::set<std::filesystem::path> folders;
    const SaveBatch::Outcome outcome = batch.Commit(folders).front();
    if (outcome.Changed) {
        throw FileChanged(path);
    }
    if (!outcome.Saved) {
        ThrowCannotCreate(path, outcome.Error);
    }
    SyncFolders(folders);
}

#ifdef VALTROVE_POSIX_FILES

namespace {

FileStamp StampFromStat(const struct ::stat& info) {
    return FileStamp{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                     static_cast<std::uint64_t>(info.st_size),
                     static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

// Whether `name` could be the temporary of a save of any file:
// "<name>.tmp-XXXXXX".
bool LooksLikeTemporary(std::string_view name) {
    const std::size_t tail = kTempInfix.size() + kTempSuffixLength;
    if (name.size() <= tail) {
        return false;
    }
    return IsTempNameFor(name, name.substr(0, name.size() - tail));
}

}  // namespace

std::optional<FileStamp> StampOf(const std::filesystem::path& path) {
    struct ::stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return StampFromStat(info);
}

class TemporaryScan {
public:
    // Removes what killed saves of `target` left beside it. The folder is
    // listed the first time; a temporary made after that belongs to a save
    // that still runs or to one of this process.
    void RemoveAbandonedFor(const fs::path& target) {
        fs::path folder = target.parent_path();
        if (folder.empty()) {
            folder = ".";
        }
        std::shared_ptr<const std::vector<std::string>> names;
        {
            const std::lock_guard lock(mutex_);
            if (const auto found = listed_.find(folder); found != listed_.end()) {
                names = found->second;
            }
        }
        if (!names) {
            // Listed outside the lock; two threads may list one folder at
            // the same time, to the same effect.
            auto listed = std::make_shared<std::vector<std::string>>();
            if (DIR* dir = ::opendir(folder.c_str())) {
                while (const ::dirent* entry = ::readdir(dir)) {
                    if (LooksLikeTemporary(entry->d_name)) {
                        listed->emplace_back(entry->d_name);
                    }
                }
                ::closedir(dir);
            }
            names = listed;
            const std::lock_guard lock(mutex_);
            listed_.emplace(folder, names);
        }
        const std::string targetName = target.filename().string();
        for (const std::string& name : *names) {
            if (IsTempNameFor(name, targetName)) {
                RemoveIfAbandoned(folder / name);
            }
        }
    }

private:
    std::mutex mutex_;
    std::map<fs::path, std::shared_ptr<const std::vector<std::string>>> listed_;
};

std::shared_ptr<TemporaryScan> MakeTemporaryScan() {
    return std::make_shared<TemporaryScan>();
}

namespace {

enum class Swap { Done, Changed, Failed, Unsupported };

// Puts the new file `temp` in the target's place by exchanging the two names
// in one step, then looks at the version that left: only when it is the one
// read (`expected`) does the exchange stand, and that version goes. Another
// program's version that came in the moment between the last check and the
// exchange is put back, and the new file goes (Changed). So a change is
// never lost to the exchange itself; a program that still writes into the
// old file after that moment writes into a file that is gone, as with any
// save by renaming. Failed leaves errno set; Unsupported changes nothing.
Swap SwapIfUnchanged(TempFile& temp, const fs::path& target, const FileStamp& expected, const struct ::stat& written) {
#ifdef RENAME_EXCHANGE
    if (::renameat2(AT_FDCWD, temp.Path().c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0) {
        if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
            return Swap::Unsupported;
        }
        return errno == ENOENT ? Swap::Changed : Swap::Failed;
    }
    struct ::stat left {};
    if (::lstat(temp.Path().c_str(), &left) == 0 && S_ISREG(left.st_mode) && StampFromStat(left) == expected) {
        // The name of the temporary now holds the version read; it goes with
        // the temporary.
        return Swap::Done;
    }
    if (::renameat2(AT_FDCWD, temp.Path().c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0) {
        // The other version stays under the temporary's name, not removed.
        const int error = errno;
        temp.Release();
        errno = error;
        return Swap::Failed;
    }
    struct ::stat back {};
    if (::lstat(temp.Path().c_str(), &back) != 0 || back.st_ino != written.st_ino || back.st_dev != written.st_dev) {
        temp.Release();  // yet another file came: it is not this save's to remove
    }
    return Swap::Changed;
#else
    (void)temp;
    (void)target;
    (void)expected;
    (void)written;
    return Swap::Unsupported;
#endif
}

}  // namespace

struct SaveBatch::Pending {
    fs::path Path;    // as given
    fs::path Target;  // what the links lead to
    std::optional<FileStamp> Expected;
    bool ChangedAlready = false;  // found changed while it was added
    // The new file beside the target; none for a target found changed.
    std::optional<TempFile> Temp;
    // The new file's, once written: a rename changes neither its size nor
    // its modification time.
    struct ::stat Written {};
};

SaveBatch::SaveBatch(std::shared_ptr<TemporaryScan> scan) : scan_(std::move(scan)) {
    if (!scan_) {
        scan_ = MakeTemporaryScan();
    }
}

SaveBatch::~SaveBatch() = default;

void SaveBatch::Add(const fs::path& path, std::string_view bytes, const std::optional<FileStamp>& expected) {
    auto pending = std::make_unique<Pending>();
    pending->Path = path;
    pending->Target = path;
    pending->Expected = expected;
    fs::path& target = pending->Target;
    FollowLinks(path, target);

    // The rules of SaveFile: an existing target must be a plain file this
    // account may write, and not another account's in a shared folder.
    struct ::stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) {
        ThrowCannotCreate(path, EISDIR);
    }
    if (exists && !S_ISREG(old.st_mode)) {
        throw FileError("Cannot create file " + path.string(), 0, NotRegularReason(old.st_mode));
    }
    if (exists && !MayUseInSharedFolder(target, old)) {
        throw FileError("Cannot create file " + path.string(), EACCES, kOthersFile);
    }
    if (expected && (!exists || StampFromStat(old) != *expected)) {
        pending->ChangedAlready = true;
        pending_.push_back(std::move(pending));
        return;
    }
    if (exists) {
        const Descriptor writable(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
        if (writable.Get() < 0) {
            ThrowCannotCreate(path, errno);
        }
    }

    scan_->RemoveAbandonedFor(target);
    pending->Temp.emplace(target);
    TempFile& temp = *pending->Temp;
    if (!temp.IsOpen()) {
        if (exists) {
            ThrowCannotReplace(path, temp.Error());
        }
        ThrowCannotCreate(path, temp.Error());
    }
    if (const char* refused = exists ? TakeOverAttributes(temp.Get(), old) : nullptr) {
        if (*refused == '\0') {
            ThrowCannotCreate(path, errno);
        }
        throw FileError("Cannot create file " + path.string(), EPERM, refused);
    }
    if (!WriteAll(temp.Get(), bytes) || ::fstat(temp.Get(), &pending->Written) != 0) {
        ThrowCannotCreate(path, errno);
    }
    pending_.push_back(std::move(pending));
}

std::vector<SaveBatch::Outcome> SaveBatch::Commit(std::set<fs::path>& folders) {
    std::vector<std::unique_ptr<Pending>> batch = std::move(pending_);
    pending_.clear();

    // The new files reach the disk before any of them is renamed: a few are
    // synced one by one, more with one sync of their file system.
    std::map<dev_t, std::vector<Pending*>> byDevice;
    for (const std::unique_ptr<Pending>& pending : batch) {
        if (pending->Temp) {
            byDevice[pending->Written.st_dev].push_back(pending.get());
        }
    }
    std::map<const Pending*, int> syncErrors;
    for (const auto& [device, group] : byDevice) {
        int error = 0;
#ifdef __linux__
        if (group.size() > 2) {
            // The first new file was opened before the others were written,
            // so the sync reports a write error of any of them.
            if (::syncfs(group.front()->Temp->Get()) != 0) {
                error = errno;
            }
        } else
#endif
        {
            for (Pending* pending : group) {
                if (::fsync(pending->Temp->Get()) != 0) {
                    syncErrors[pending] = errno;
                }
            }
        }
        if (error != 0) {
            for (Pending* pending : group) {
                syncErrors[pending] = error;
            }
        }
    }

    std::vector<Outcome> outcomes;
    outcomes.reserve(batch.size());
    for (const std::unique_ptr<Pending>& pending : batch) {
        Outcome& outcome = outcomes.emplace_back();
        outcome.Path = pending->Path;
        if (pending->ChangedAlready) {
            outcome.Changed = true;
            continue;
        }
        if (const auto error = syncErrors.find(pending.get()); error != syncErrors.end()) {
            outcome.Error = error->second;
            pending->Temp.reset();
            continue;
        }
        // Checked right before the rename: a change made after the read is
        // never overwritten.
        struct ::stat now {};
        const bool exists = ::stat(pending->Target.c_str(), &now) == 0;
        if (pending->Expected && (!exists || StampFromStat(now) != *pending->Expected)) {
            outcome.Changed = true;
            pending->Temp.reset();
            continue;
        }
        TempFile& temp = *pending->Temp;
        if (pending->Expected) {
            const Swap swap = SwapIfUnchanged(temp, pending->Target, *pending->Expected, pending->Written);
            if (swap == Swap::Unsupported) {
                // A file system that cannot exchange two names: the check
                // above is the last one.
            } else {
                if (swap == Swap::Failed) {
                    outcome.Error = errno;
                } else if (swap == Swap::Changed) {
                    outcome.Changed = true;
                } else {
                    outcome.Saved = true;
                    outcome.Stamp = StampFromStat(pending->Written);
                    fs::path folder = pending->Target.parent_path();
                    folders.insert(folder.empty() ? fs::path(".") : std::move(folder));
                }
                pending->Temp.reset();
                continue;
            }
        }
        // Renamed while still open, so its lock is held until the name is
        // the target's.
        if (::rename(temp.Path().c_str(), pending->Target.c_str()) != 0) {
            outcome.Error = errno;
            pending->Temp.reset();
            continue;
        }
        temp.Release();
        temp.Close();
        outcome.Saved = true;
        outcome.Stamp = StampFromStat(pending->Written);
        fs::path folder = pending->Target.parent_path();
        folders.insert(folder.empty() ? fs::path(".") : std::move(folder));
    }
    return outcomes;
}

void SyncFolders(const std::set<fs::path>& folders) {
    for (const fs::path& folder : folders) {
        const Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (fd.Get() >= 0) {
            ::fsync(fd.Get());
        }
    }
}

#else  // standard library only: each file saved alone at Commit

std::optional<FileStamp> StampOf(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    const auto time = fs::last_write_time(path, error);
    if (error) {
        return std::nullopt;
    }
    return FileStamp{0, 0, static_cast<std::uint64_t>(size),
                     static_cast<std::int64_t>(
                         std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count())};
}

class TemporaryScan {};

std::shared_ptr<TemporaryScan> MakeTemporaryScan() {
    return std::make_shared<TemporaryScan>();
}

struct SaveBatch::Pending {
    fs::path Path;
    std::string Bytes;
    std::optional<FileStamp> Expected;
};

SaveBatch::SaveBatch(std::shared_ptr<TemporaryScan> scan) : scan_(std::move(scan)) {
}
SaveBatch::~SaveBatch() = default;

void SaveBatch::Add(const fs::path& path, std::string_view bytes, const std::optional<FileStamp>& expected) {
    pending_.push_back(std::make_unique<Pending>(Pending{path, std::string(bytes), expected}));
}

std::vector<SaveBatch::Outcome> SaveBatch::Commit(std::set<fs::path>& folders) {
    std::vector<Outcome> outcomes;
    for (const std::unique_ptr<Pending>& pending : std::exchange(pending_, {})) {
        Outcome& outcome = outcomes.emplace_back();
        outcome.Path = pending->Path;
        if (pending->Expected && StampOf(pending->Path) != pending->Expected) {
            outcome.Changed = true;
            continue;
        }
        try {
            SaveFile(pending->Path, pending->Bytes);
            outcome.Saved = true;
            outcome.Stamp = StampOf(pending->Path).value_or(FileStamp{});
        } catch (const FileError& error) {
            outcome.Error = error.Code();
        }
    }
    (void)folders;
    return outcomes;
}

void SyncFolders(const std::set<fs::path>&) {
}

#endif

}  // namespace valtrove::core
