#pragma once
// Reading and saving whole files, with the rules every save of the program
// follows (projects and the editor's pages alike).

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace valtrove::core {

// Raised with "Cannot open file <path>" or "Cannot create file <path>", or
// another text the program shows as it is. Code() is the system's error
// number that caused it (errno), 0 when there is none.
class FileError : public std::runtime_error {
public:
    explicit FileError(const std::string& message, int code = 0)
        : std::runtime_error(message), code_(code) {}
    int Code() const { return code_; }
    // The message followed by ": " and the system's text for Code(), as in
    // "Cannot create file /a/b: Permission denied"; the message alone
    // without a code.
    std::string WithReason() const;

private:
    int code_;
};

// The whole file; FileError "Cannot open file <path>" when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& path);

// Replaces the file at `path` by `bytes`:
// - a symbolic link is followed: the file it leads to gets the bytes and the
//   link stays;
// - a file the user may not write, or anything that is not a plain file, is
//   refused and left untouched;
// - normally the bytes go to a new file beside the target, which is synced
//   and renamed over it, so a failed save leaves the old file as it was; the
//   new file takes over the target's permission bits (and its owner and
//   group, where the account may give them);
// - where no new file can be made there (a folder the user may not write) or
//   the target's owner could not be kept, the target is rewritten in place.
// Every failure raises FileError "Cannot create file <path>".
void SaveFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace valtrove::core
