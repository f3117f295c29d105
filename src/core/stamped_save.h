#pragma once
// Saves that notice a file changed since it was read, and many files
// replaced together with few syncs. The rules of each save are SaveFile's
// (core/files.h).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/files.h"

namespace valtrove::core {

// What identifies one version of a file: the file (device and inode), its
// size and its modification time in nanoseconds. A file written again, or
// another file renamed over the name, gets another stamp. (A write of the
// same size within one tick of the file system's clock keeps the stamp: the
// clock of most file systems moves in steps of a few milliseconds.)
struct FileStamp {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::uint64_t Size = 0;
    std::int64_t ModifiedNs = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of the file `path` leads to (links followed); nothing when it
// cannot be examined.
std::optional<FileStamp> StampOf(const std::filesystem::path& path);

struct StampedBytes {
    std::string Bytes;
    FileStamp Stamp;  // taken from the open file before its first byte is read
};

// ReadWholeFile with the stamp of the version read. A file that changes
// while it is read gets a stamp newer than the one returned, so a later
// check against it finds the change.
StampedBytes ReadWholeFileStamped(const std::filesystem::path& path, std::size_t maxBytes = kMaxInputFile);

// Raised with "File changed on disk since it was read: <path>" by a save that
// finds its target no longer carries the stamp it was read with; the file is
// left as it is.
class FileChanged : public FileError {
public:
    explicit FileChanged(const std::filesystem::path& path);
};

// SaveFile for a file read with `expected`: the target's stamp is checked
// again right before the new file takes its place; FileChanged when it
// differs, and nothing is written. Where the file system can exchange two
// names in one step (Linux: renameat2 with RENAME_EXCHANGE), the new file
// and the target swap names and the version that left is checked once more:
// a version another program put there after the last check is put back
// (FileChanged), so no change made before the swap is lost. Elsewhere the
// new file is renamed over the target right after the check.
void SaveFileIfUnchanged(const std::filesystem::path& path, std::string_view bytes, const FileStamp& expected);

// Which folders were searched for the temporaries of killed saves; shared by
// the batches of several threads, so that each folder is listed once.
class TemporaryScan;
std::shared_ptr<TemporaryScan> MakeTemporaryScan();

// Saves many files as SaveFile saves one (the same rules for links, plain
// files, permission bits and owners, locked temporaries, abandoned
// temporaries removed, a target refused where no new file can be made
// beside it), syncing them together: Add writes each new file beside
// its target without syncing it; Commit syncs them all at once (one sync for
// each file system, or one for each file when there are few), then checks
// each target's stamp and puts its new file in its place as
// SaveFileIfUnchanged does. Every target holds
// its old or its new bytes at every moment, whenever the process is killed.
// The renames themselves reach the disk once the folders are synced
// (SyncFolders), which a caller does once at the end.
//
// A batch belongs to one thread at a time. Each file added holds one open
// descriptor until it is committed.
class SaveBatch {
public:
    explicit SaveBatch(std::shared_ptr<TemporaryScan> scan = MakeTemporaryScan());
    SaveBatch(const SaveBatch&) = delete;
    SaveBatch& operator=(const SaveBatch&) = delete;
    // Removes the new files of targets not committed.
    ~SaveBatch();

    // Writes `bytes` to a new file beside the file `path` leads to. With
    // `expected`, the target must still carry that stamp when committed.
    // FileError "Cannot create file <path>" (with the system's error number)
    // when the file cannot be saved; nothing of it is then left, and the
    // batch goes on without it.
    void Add(const std::filesystem::path& path, std::string_view bytes,
             const std::optional<FileStamp>& expected = std::nullopt);
    std::size_t Size() const { return pending_.size(); }

    struct Outcome {
        std::filesystem::path Path;  // as given to Add
        bool Saved = false;
        bool Changed = false;  // not saved because the target's stamp had changed
        int Error = 0;         // not saved otherwise: the system's error number
        FileStamp Stamp;       // of the version saved
    };
    // One outcome for each Add since the last Commit, in order. The folders
    // of saved files are added to `folders`.
    std::vector<Outcome> Commit(std::set<std::filesystem::path>& folders);

private:
    struct Pending;
    std::shared_ptr<TemporaryScan> scan_;
    std::vector<std::unique_ptr<Pending>> pending_;
};

// Syncs each folder (best effort: the files in them are whole already).
void SyncFolders(const std::set<std::filesystem::path>& folders);

}  // namespace valtrove::core
