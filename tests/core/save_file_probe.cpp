// Saves BYTES to PATH with core::SaveFile and prints the error text, if any,
// and on a second line its reason.
// The save-rule tests run it as an ordinary account; a third argument caps
// the size of files it may write, as a full disk would. With
// VALTROVE_PROBE_SAVE=batch it saves through a core::SaveBatch instead, so
// the same rules are tried on the batch; with VALTROVE_PROBE_SAVE=stamped
// through core::SaveFileIfUnchanged, with the stamp PATH has at the start.
//
// VALTROVE_PROBE_FAULT=STAGE:ACTION stops the save at a stage with SIGKILL
// (ACTION "kill") or SIGSTOP ("stop"). The stages are the system calls of a
// save, caught here in front of the C library's own:
//   created  the new file exists and is locked
//   partial  half of the bytes are written
//   written  all bytes are written, not yet synced
//   synced   synced, not yet renamed over the target
//   exchanging  checked, about to exchange the new file with the target
//   truncating  about to truncate a file (which a save never does: a file
//            rewritten in place would be torn by a kill here)
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <sys/file.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "core/files.h"
#include "core/stamped_save.h"

namespace {

void FaultAt(std::string_view stage) {
    const char* fault = std::getenv("VALTROVE_PROBE_FAULT");
    if (fault == nullptr) {
        return;
    }
    const std::string_view wanted(fault);
    const std::size_t colon = wanted.find(':');
    if (wanted.substr(0, colon) != stage) {
        return;
    }
    ::raise(wanted.substr(colon + 1) == "stop" ? SIGSTOP : SIGKILL);
}

}  // namespace

extern "C" int flock(int fd, int operation) {
    const int result = static_cast<int>(::syscall(SYS_flock, fd, operation));
    if (result == 0 && operation == LOCK_EX) {
        FaultAt("created");
    }
    return result;
}

extern "C" ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    if (size > 1 && std::getenv("VALTROVE_PROBE_FAULT") != nullptr &&
        std::string_view(std::getenv("VALTROVE_PROBE_FAULT")).starts_with("partial:")) {
        ::syscall(SYS_pwrite64, fd, data, size / 2, offset);
        FaultAt("partial");
    }
    return static_cast<ssize_t>(::syscall(SYS_pwrite64, fd, data, size, offset));
}

extern "C" int fsync(int fd) {
    FaultAt("written");
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" int rename(const char* from, const char* to) {
    FaultAt("synced");
    return static_cast<int>(::syscall(SYS_rename, from, to));
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) {
    if ((flags & RENAME_EXCHANGE) != 0) {
        // Only the first exchange: a second one puts another program's
        // version back.
        static bool first = true;
        if (std::exchange(first, false)) {
            FaultAt("exchanging");
        }
    }
    return static_cast<int>(::syscall(SYS_renameat2, fromFolder, from, toFolder, to, flags));
}

extern "C" int ftruncate(int fd, off_t length) {
    FaultAt("truncating");
    return static_cast<int>(::syscall(SYS_ftruncate, fd, length));
}

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fputs("usage: save_file_probe PATH BYTES [MAX_FILE_SIZE]\n", stderr);
        return 2;
    }
    if (argc == 4) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = std::strtoull(argv[3], nullptr, 10);
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return 2;
        }
    }
    if (std::getenv("VALTROVE_PROBE_FAULT") != nullptr) {
        std::printf("pid %ld\n", static_cast<long>(::getpid()));
        std::fflush(stdout);
    }
    try {
        const char* how = std::getenv("VALTROVE_PROBE_SAVE");
        if (how != nullptr && std::string_view(how) == "stamped") {
            const std::optional<valtrove::core::FileStamp> stamp = valtrove::core::StampOf(argv[1]);
            if (!stamp) {
                return 2;
            }
            valtrove::core::SaveFileIfUnchanged(argv[1], argv[2], *stamp);
        } else if (how != nullptr && std::string_view(how) == "batch") {
            valtrove::core::SaveBatch batch;
            batch.Add(argv[1], argv[2]);
            std::set<std::filesystem::path> folders;
            if (!batch.Commit(folders).front().Saved) {
                throw valtrove::core::FileError(std::string("Cannot create file ") + argv[1]);
            }
            valtrove::core::SyncFolders(folders);
        } else {
            valtrove::core::SaveFile(argv[1], argv[2]);
        }
    } catch (const valtrove::core::FileError& error) {
        std::printf("%s\n%s", error.what(), error.Reason().c_str());
        return 1;
    }
    return 0;
}
