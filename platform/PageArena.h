#pragma once
// Memory for many small objects of one owner (the cells of a grid), carved from
// large blocks mapped from the system at once, in 2 MB pages where the system
// allows. Filling a table of millions of objects then costs a few hundred page
// faults instead of one per 4 KB, and no per-object heap header.
//
// Freed objects go on a list per size and are reused; the blocks go back to the
// system when the last object is freed, on Release, or with the arena. One
// thread uses an arena at a time (its owner's); FromPointer may be asked from
// any thread.
#include <cstddef>
#include <new>
#include <type_traits>
#include <vector>

class CPageArena {
public:
    // Objects are 16-byte aligned and at most this large; Allocate answers null
    // for larger ones, which then belong on the ordinary heap.
    static constexpr std::size_t kMaxObjectSize = 512;

    CPageArena() = default;
    ~CPageArena();
    CPageArena(const CPageArena&) = delete;
    CPageArena& operator=(const CPageArena&) = delete;

    // Uninitialised memory for one object, or null (too large, or no memory).
    void* Allocate(std::size_t size);
    // Takes back an object's memory; size is the size it was allocated with.
    void Free(void* p, std::size_t size);
    // Whether p lies in one of this arena's blocks.
    bool Owns(const void* p) const;
    // Gives every block back at once. The objects in them must already be
    // destroyed; it is for an owner that has just destroyed all of its objects.
    void Release();

    std::size_t LiveCount() const { return m_nLive; }
    std::size_t BytesMapped() const { return m_nMapped; }

    // The arena one of whose blocks holds p, or null for any other memory.
    static CPageArena* FromPointer(const void* p);

private:
    struct Block {
        char* base;
        std::size_t size;
    };
    bool Grow(std::size_t minSize);

    static constexpr std::size_t kAlign = 16;
    std::vector<Block> m_blocks;
    char* m_pNext = nullptr;
    char* m_pEnd = nullptr;
    void* m_freeLists[kMaxObjectSize / kAlign] = {};
    std::size_t m_nLive = 0;
    std::size_t m_nMapped = 0;
};

// A standard allocator over an arena, for the small arrays that go with the
// arena's objects (a grid's rows of cell pointers). What does not fit an arena
// object, or comes without an arena, is taken from the heap.
template <class T>
class CPageArenaAllocator {
public:
    using value_type = T;
    using propagate_on_container_copy_assignment = std::true_type;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;

    CPageArenaAllocator() = default;
    explicit CPageArenaAllocator(CPageArena* pArena) : m_pArena(pArena) {}
    template <class U>
    CPageArenaAllocator(const CPageArenaAllocator<U>& other) : m_pArena(other.Arena()) {}

    T* allocate(std::size_t n) {
        if (m_pArena)
            if (void* p = m_pArena->Allocate(n * sizeof(T))) return static_cast<T*>(p);
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) {
        if (m_pArena && m_pArena->Owns(p))
            m_pArena->Free(p, n * sizeof(T));
        else
            ::operator delete(p);
    }
    CPageArena* Arena() const { return m_pArena; }

    template <class U>
    bool operator==(const CPageArenaAllocator<U>& other) const { return m_pArena == other.Arena(); }

private:
    CPageArena* m_pArena = nullptr;
};
