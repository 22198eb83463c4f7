#pragma once
// The rectangles the host asked to have redrawn by the layers, taken by the next
// refresh tick. A hundred fit; one more, or a request for the whole map, turns the
// list into a whole-map request until the tick takes it.
#include "Sync.h"
#include "WinTypes.h"

#include <array>

class CInvalidationList {
public:
    static constexpr int kCapacity = 100;
    struct Entry {
        int marker = 0;  // -1: the whole map
        int x = 0, y = 0, width = 0, height = 0;
    };
    using Entries = std::array<Entry, kCapacity>;

    void AddRect(int x, int y, int width, int height);
    void AddWholeMap();
    // Copies what is waiting (count 1..100) into `out` and empties the list; answers
    // the count taken, 0 when nothing waited.
    int Take(Entries& out);
    int Count();

private:
    CCriticalSection m_lock;
    Entries m_entries{};
    int m_count = 0;
};
