#pragma once
// Readies the allocator of this short-lived process for a large project.

#include <cstddef>

namespace valtrove::cli {

// A 100,000-entry project turns into some 30 MB of small strings. In a fresh
// process every 4 KB page of that costs a page fault, which makes up most of
// the run. With glibc on Linux this grows the heap once by about `bytes` and
// asks for it in huge pages, so the same work takes a few hundred faults.
// Elsewhere, and for small amounts, it does nothing.
void ReserveHeap(std::size_t bytes);

}  // namespace valtrove::cli
