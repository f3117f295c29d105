// Saves BYTES to PATH with core::SaveFile and prints the error text, if any.
// The save-rule tests run it as an ordinary account; a third argument caps
// the size of files it may write, as a full disk would.
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <sys/resource.h>

#include "core/files.h"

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
    try {
        valtrove::core::SaveFile(argv[1], argv[2]);
    } catch (const valtrove::core::FileError& error) {
        std::fputs(error.what(), stdout);
        return 1;
    }
    return 0;
}
