#include "cli/heap.h"

#if defined(__GLIBC__) && defined(__linux__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#endif

namespace valtrove::cli {

void ReserveHeap(std::size_t bytes) {
#if defined(__GLIBC__) && defined(__linux__)
    constexpr std::size_t kWorthIt = std::size_t{8} << 20;  // below this, faults cost little
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    if (bytes < kWorthIt) {
        return;
    }
    if (bytes > (std::size_t{1} << 30)) {
        bytes = std::size_t{1} << 30;
    }
    // Keep every block on the main heap (no separate mappings to fault in
    // again), grow it in one step and never give it back before the end.
    const int padding = static_cast<int>(bytes);
    if (mallopt(M_MMAP_THRESHOLD, 32 << 20) == 0 || mallopt(M_TOP_PAD, padding) == 0 ||
        mallopt(M_TRIM_THRESHOLD, padding) == 0) {
        return;
    }
    // The blocks go through a volatile pointer, or the pairs below are
    // optimised away.
    static void* volatile block = nullptr;
    block = std::malloc(1);  // ensures the heap exists
    std::free(block);
    const auto start = reinterpret_cast<std::uintptr_t>(sbrk(0));
    block = std::malloc(std::size_t{1} << 20);  // more than the top holds: the heap grows
    std::free(block);
    const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
    const std::uintptr_t from = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t to = end & ~(kHugePage - 1);
    if (to > from) {
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);  // a hint; failure is harmless
    }
#else
    (void)bytes;
#endif
}

}  // namespace valtrove::cli
