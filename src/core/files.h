#pragma once
// Reading and saving whole files, with the rules every save of the program
// follows (projects and the editor's pages alike).

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace valtrove::core {

// Raised with "Cannot open file <path>" or "Cannot create file <path>", or
// another text the program shows as it is. Code() is the system's error
// number that caused it (errno), 0 when there is none.
class FileError : public std::runtime_error {
public:
    explicit FileError(const std::string& message, int code = 0, std::string reason = {})
        : std::runtime_error(message), code_(code), reason_(std::move(reason)) {}
    int Code() const { return code_; }
    // Why: a refusal of the program's own ("Is a pipe, not a regular
    // file"), else the system's text for Code(); empty when there is
    // neither.
    std::string Reason() const;
    // The message followed by ": " and Reason(), as in "Cannot create file
    // /a/b: Permission denied"; the message alone without a reason.
    std::string WithReason() const;

private:
    int code_;
    std::string reason_;
};

// Raised with "File too large (over N MB): <path>" for a file that holds
// more than the reader takes.
class FileTooLarge : public FileError {
public:
    using FileError::FileError;
};

// The most any file (project, page) is read with: 256 MB.
inline constexpr std::size_t kMaxInputFile = std::size_t{256} << 20;

// The text of FileTooLarge for `path` and the limit.
std::string TooLargeMessage(const std::filesystem::path& path, std::size_t maxBytes);

// The whole file; FileError "Cannot open file <path>" when it cannot be read.
// Only a regular file is read: a pipe, a device or a socket is refused
// without waiting for it, with Reason() "Is a pipe, not a regular file" (a
// device, a socket), and a folder with the system's "Is a directory". A file
// over `maxBytes` is refused (FileTooLarge) before any byte is read.
std::string ReadWholeFile(const std::filesystem::path& path, std::size_t maxBytes = kMaxInputFile);

// Removes the plain file at `path` when it belongs to this account and no
// process holds its FileInUseMark (or the lock of a save under way). Links,
// folders, other accounts' files and files in use stay. True when removed.
bool RemoveIfAbandoned(const std::filesystem::path& path);

// Marks a file the program made as in use for as long as the mark lives (a
// lock the system drops when the process ends, however it ends), so that
// RemoveIfAbandoned in another process leaves it alone. Held() is false when
// the file could not be opened or was removed before the lock was taken.
class FileInUseMark {
public:
    explicit FileInUseMark(const std::filesystem::path& path);
    FileInUseMark(const FileInUseMark&) = delete;
    FileInUseMark& operator=(const FileInUseMark&) = delete;
    ~FileInUseMark();
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Replaces the file at `path` by `bytes`:
// - a symbolic link is followed: the file it leads to gets the bytes and the
//   link stays. In a folder everybody may write that has the sticky bit
//   (/tmp), only a link of this account or of the folder's owner is
//   followed, as the system itself follows links there; another account's
//   link is refused (Reason() "Is another account's link in a shared
//   folder"), and so is another account's file (the system's rule for
//   files created there);
// - a file the user may not write, or anything that is not a plain file, is
//   refused and left untouched;
// - the bytes go to a new file beside the target, which is synced and
//   renamed over it, so a failed save leaves the old file as it was; the
//   new file takes over the target's permission bits (and its owner and
//   group, where the account may give them);
// - a file is never rewritten in place, which a kill or a power cut could
//   leave torn: where no new file can be made beside an existing target (a
//   folder the user may not write), or the new file could not keep the
//   target's owner (another account's file the user may write), the save is
//   refused and the file left as it was, with Reason() "No new file may be
//   made in its folder (Permission denied), so it cannot be replaced
//   safely" or "A new file would not keep its owner, so it cannot be
//   replaced safely". The account's own file of a group the account may not
//   give gets the account's group where the old group's permission bits
//   are those of others (nobody's access changes); else the save is refused
//   with "A new file would not keep its group, so it cannot be replaced
//   safely".
// Every failure raises FileError "Cannot create file <path>".
//
// The new file is locked while it is written. Before it is made, files of
// the name "<target>.tmp-XXXXXX" beside the target that belong to this
// account, are plain files (never links) and whose lock nobody holds any
// more (their writer was killed) are removed.
void SaveFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace valtrove::core
