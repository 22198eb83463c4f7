#include "PageArena.h"

#include "Log.h"

#include <sys/mman.h>
// GCC names the address sanitizer with a macro, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define ORVEK_ARENA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVEK_ARENA_ASAN 1
#endif
#endif
#if defined(ORVEK_ARENA_ASAN)
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>

namespace {

constexpr std::size_t kFirstBlock = 64 * 1024;
constexpr std::size_t kHugePage = 2 * 1024 * 1024;
constexpr std::size_t kLargestBlock = 32 * 1024 * 1024;

// Every block of every arena by its start: end and owner. Cells are freed
// through their class's delete, which has only the pointer to go by.
struct Registry {
    std::mutex lock;
    std::map<std::uintptr_t, std::pair<std::uintptr_t, CPageArena*>> blocks;
};
Registry& Blocks() {
    static Registry* registry = new Registry;  // outlives every arena, static ones too
    return *registry;
}

// A block of size bytes; blocks of whole huge pages start on a huge-page
// boundary and ask for huge pages, so the system can back them with 2 MB pages.
char* MapBlock(std::size_t size) {
    const bool huge = size % kHugePage == 0;
    const std::size_t request = huge ? size + kHugePage : size;
    void* p = mmap(nullptr, request, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    auto* base = static_cast<char*>(p);
    if (!huge) return base;
    const auto start = reinterpret_cast<std::uintptr_t>(base);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~(static_cast<std::uintptr_t>(kHugePage) - 1);
    const std::size_t head = aligned - start;
    if (head) munmap(base, head);
    const std::size_t tail = request - head - size;
    if (tail) munmap(reinterpret_cast<char*>(aligned) + size, tail);
    // Only advice: where transparent huge pages are off the block still works.
    madvise(reinterpret_cast<char*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<char*>(aligned);
}

// The leak checker looks for pointers only in the heap, stacks and globals: objects
// that live in a block and point into the heap (a tree item's children, a cell's
// long text) would look lost without their blocks in its list.
void WatchBlock(char* base, std::size_t size) {
#if defined(ORVEK_ARENA_ASAN)
    __lsan_register_root_region(base, size);
#else
    (void)base;
    (void)size;
#endif
}
void UnmapBlock(char* base, std::size_t size) {
#if defined(ORVEK_ARENA_ASAN)
    __lsan_unregister_root_region(base, size);
    // The addresses may be mapped again for anything else.
    ASAN_UNPOISON_MEMORY_REGION(base, size);
#endif
    munmap(base, size);
}

// Under the address sanitizer every byte of a block that no live object holds is
// poisoned: the part not yet handed out and each freed slot (but for the moment
// the free list reads or writes its link). A cell or tree item used after its
// delete, or written past its end, is then reported like one of the heap.
void Poison(void* p, std::size_t size) {
#if defined(ORVEK_ARENA_ASAN)
    ASAN_POISON_MEMORY_REGION(p, size);
#else
    (void)p;
    (void)size;
#endif
}
void Unpoison(void* p, std::size_t size) {
#if defined(ORVEK_ARENA_ASAN)
    ASAN_UNPOISON_MEMORY_REGION(p, size);
#else
    (void)p;
    (void)size;
#endif
}

std::size_t RoundUp(std::size_t size, std::size_t align) { return (size + align - 1) & ~(align - 1); }

}  // namespace

CPageArena::~CPageArena() { Release(); }

void* CPageArena::Allocate(std::size_t size) {
    if (size > kMaxObjectSize) return nullptr;
    const std::size_t wanted = size ? size : 1;
    size = RoundUp(wanted, kAlign);
    void*& freed = m_freeLists[size / kAlign - 1];
    void* p = nullptr;
    if (freed) {
        p = freed;
        Unpoison(p, sizeof(void*));
        freed = *static_cast<void**>(p);
    } else {
        if (static_cast<std::size_t>(m_pEnd - m_pNext) < size && !Grow(size)) return nullptr;
        p = m_pNext;
        m_pNext += size;
    }
    Unpoison(p, wanted);
    ++m_nLive;
    return p;
}

void CPageArena::Free(void* p, std::size_t size) {
    if (!p) return;
    size = RoundUp(size ? size : 1, kAlign);
    void*& freed = m_freeLists[size / kAlign - 1];
    Unpoison(p, sizeof(void*));
    *static_cast<void**>(p) = freed;
    freed = p;
    Poison(p, size);
    // The last object gone: a table emptied for good gives its memory back.
    if (--m_nLive == 0) Release();
}

bool CPageArena::Owns(const void* p) const {
    const char* c = static_cast<const char*>(p);
    // The newest blocks are the largest: most objects are found first time.
    for (auto it = m_blocks.rbegin(); it != m_blocks.rend(); ++it)
        if (c >= it->base && c < it->base + it->size) return true;
    return false;
}

void CPageArena::Release() {
    if (!m_blocks.empty()) {
        Registry& registry = Blocks();
        std::lock_guard<std::mutex> guard(registry.lock);
        for (const Block& block : m_blocks) registry.blocks.erase(reinterpret_cast<std::uintptr_t>(block.base));
    }
    for (const Block& block : m_blocks) UnmapBlock(block.base, block.size);
    m_blocks.clear();
    m_pNext = m_pEnd = nullptr;
    for (void*& freed : m_freeLists) freed = nullptr;
    m_nLive = 0;
    m_nMapped = 0;
}

bool CPageArena::Grow(std::size_t minSize) {
    // Each block doubles what the arena holds, up to a limit, so a small table
    // keeps a small footprint and a large one needs few blocks.
    std::size_t size = m_blocks.empty() ? kFirstBlock : std::min(m_blocks.back().size * 2, kLargestBlock);
    size = std::max(size, RoundUp(minSize, kFirstBlock));
    char* base = MapBlock(size);
    if (!base) {
        CLog::LogString(0, "CPageArena::Grow mmap failed");
        return false;
    }
    WatchBlock(base, size);
    Poison(base, size);
    {
        Registry& registry = Blocks();
        std::lock_guard<std::mutex> guard(registry.lock);
        registry.blocks[reinterpret_cast<std::uintptr_t>(base)] = {reinterpret_cast<std::uintptr_t>(base) + size, this};
    }
    m_blocks.push_back({base, size});
    m_nMapped += size;
    m_pNext = base;
    m_pEnd = base + size;
    return true;
}

CPageArena* CPageArena::FromPointer(const void* p) {
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    Registry& registry = Blocks();
    std::lock_guard<std::mutex> guard(registry.lock);
    auto it = registry.blocks.upper_bound(address);
    if (it == registry.blocks.begin()) return nullptr;
    --it;
    return address < it->second.first ? it->second.second : nullptr;
}
