#include "LargeMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace largememory {

void PreferLargePages(void* data, std::size_t bytes) {
    // Below one large page (2 MB on the usual systems) nothing can gain.
    constexpr std::size_t kWorthIt = 4u << 20;
    if (!data || bytes < kWorthIt) return;
    long page = sysconf(_SC_PAGESIZE);
    if (page <= 0) return;
    auto start = reinterpret_cast<std::uintptr_t>(data);
    std::uintptr_t first = (start + static_cast<std::uintptr_t>(page) - 1) & ~static_cast<std::uintptr_t>(page - 1);
    std::uintptr_t end = (start + bytes) & ~static_cast<std::uintptr_t>(page - 1);
    if (end <= first) return;
#ifdef MADV_HUGEPAGE
    // A refusal (no large pages configured) leaves the block as it was: nothing to report.
    madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#endif
}

}  // namespace largememory
