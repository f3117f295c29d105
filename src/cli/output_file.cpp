/*
 * Moves whole files between descriptors and memory with POSIX calls, turning errno into text for
 * the caller. Reading by path opens a descriptor and hands it to the stream loop. Replacing a file
 * sends the bytes through the write loop into a randomly named temporary, which is then synced,
 * closed and renamed. That order matters: the target's name changes hands only after the earlier
 * steps have succeeded.
 */
#include "cli/output_file.h"

#include <cerrno>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace valtrove::cli {

namespace {

std::string Cause(int error) { return std::strerror(error); }

// "<target>.tmp-XXXXXX" beside the target, so the rename stays in one folder.
std::string TempNameFor(const std::string& target) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937_64 generator{std::random_device{}()};
    // The bounds are inclusive and sizeof counts the closing NUL: 62 characters give 63, so the
    // last index is 61.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof(kAlphabet) - 2);
    std::string name = target + ".tmp-";
    for (int i = 0; i < 6; ++i) {
        name += kAlphabet[pick(generator)];
    }
    return name;
}

// "out/a.bin" gives "out", "a.bin" gives "." and "/a.bin" gives "/", where the bare prefix would
// be empty.
std::string FolderOf(const std::string& path) {
    const std::string::size_type slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool ReadWholeStream(int fd, std::string& bytes, std::string& cause) {
    char buffer[1 << 16];
    for (;;) {
        const ::ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            cause = Cause(errno);
            return false;
        }
        if (got == 0) {
            return true;
        }
        // Appends without clearing, so earlier content stays, as do bytes read before a failure.
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& cause) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        cause = Cause(errno);
        return false;
    }
    struct ::stat info {};
    // The size only saves reallocations; the loop still reads until end of file.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        bytes.reserve(static_cast<std::size_t>(info.st_size));
    }
    const bool read = ReadWholeStream(fd, bytes, cause);
    ::close(fd);
    return read;
}

bool WriteWholeStream(int fd, std::string_view bytes, std::string& cause) {
    while (!bytes.empty()) {
        const ::ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            cause = Cause(errno);
            return false;
        }
        // A write may take only part: if 4 of 10 bytes go out, the next pass sends the other 6.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool ReplaceFile(const std::string& path, std::string_view bytes, std::string& cause) {
    // A folder where the file should be would otherwise only fail at the
    // rename, after the whole write.
    struct ::stat target {};
    // lstat looks at a link itself, so a link to a folder passes this check.
    const bool exists = ::lstat(path.c_str(), &target) == 0;
    if (exists && S_ISDIR(target.st_mode)) {
        cause = Cause(EISDIR);
        return false;
    }

    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = TempNameFor(path);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);  // the umask applies
        // Only a name collision is worth another try.
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        cause = Cause(errno);
        return false;
    }
    // Every failure from here on closes and removes the temporary file.
    const auto fail = [&](int error) {
        // fd is -1 once closed, which prevents a second close.
        if (fd >= 0) {
            ::close(fd);
        }
        ::unlink(temp.c_str());
        if (error != 0) {
            cause = Cause(error);
        }
        return false;
    };
    if (!WriteWholeStream(fd, bytes, cause)) {
        return fail(0);  // the cause is already set
    }
    // The mask drops the file type: 0100644 becomes 0644.
    if (exists && S_ISREG(target.st_mode) && ::fchmod(fd, target.st_mode & 07777) != 0) {
        return fail(errno);
    }
    // Syncing before the rename keeps a crash from leaving the new name on unsaved data.
    if (::fsync(fd) != 0) {
        return fail(errno);
    }
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) {
        return fail(errno);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        return fail(errno);
    }
    // The rename changes the folder, so the folder is synced too.
    const int folder = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);  // best effort: the new file is already in place
        ::close(folder);
    }
    return true;
}

}  // namespace valtrove::cli
