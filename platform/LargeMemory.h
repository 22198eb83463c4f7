#pragma once
// Large arrays that live long (a routing cell of a big map holds tens of megabytes of
// crossings): the system is asked to back them with large pages where it can. Each
// small page costs a fault on first touch, and on virtual machines a fault costs
// microseconds, which for a fresh 60 MB array is longer than the work done in it.
#include <cstddef>
#include <vector>

namespace largememory {

// Asks for large pages over the whole pages of [data, data + bytes). Only pages not
// touched yet take them; a block under a few megabytes, or a system without them,
// is left as it is. The memory stays the caller's and keeps its contents.
void PreferLargePages(void* data, std::size_t bytes);

// Reserves room for n elements in a vector that holds none yet, backed by large
// pages where the system has them.
template <class T>
void ReserveLarge(std::vector<T>& v, std::size_t n) {
    if (v.capacity() != 0 || n == 0) {
        v.reserve(n);
        return;
    }
    v.reserve(n);
    PreferLargePages(v.data(), v.capacity() * sizeof(T));
}

}  // namespace largememory
