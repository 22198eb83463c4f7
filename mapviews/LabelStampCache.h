#pragma once
// The pieces of map labels as stamps made once (each text in its two colours, each
// box size, each leader), drawn again by putting their pixels into the overlay's
// rows. Plates stay while their vehicles stay in view; the bound keeps memory flat
// however large the fleet: once it is full, stamps that neither this drawing nor
// the one before used make room, and when every stamp is in use a new piece is
// refused (its label is then drawn through the DC), so a view of more labels than
// the bound keeps the first ones instead of making every stamp anew at each drawing.
#include "DrawingStamp.h"
#include "FlatIdMap.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CLabelStampCache {
public:
    explicit CLabelStampCache(std::size_t maxStamps = 16384);

    // Stamps are made for one font and pair of text colours; another starts afresh.
    void SetLook(const void* font, COLORREF back, COLORREF ink);
    // A drawing of the whole overlay starts (stamps used by it are kept).
    void NextDrawing() { ++m_generation; }

    // The stamp kept under the key, null when there is none. Stamps stay where they
    // are until the cache is swept or starts afresh.
    const CDrawingStamp* Find(const std::string& key);
    // Makes the stamp by make and keeps it under the key; null when make fails or
    // the cache is full of stamps in use.
    const CDrawingStamp* Add(const std::string& key, const std::function<BOOL(CDrawingStamp&)>& make);

    std::size_t Size() const { return m_entries.size(); }
    std::size_t Bytes() const;

private:
    struct Entry {
        std::string key;
        CDrawingStamp stamp;
        unsigned generation = 0;
    };
    static std::uint64_t Hash(const std::string& key);
    void Clear();

    // Found by the key's hash in one array, ten thousand plates a drawing: a node
    // map walked a chain of nodes (and their bucket numbers) for each. Two keys of
    // one hash are not both kept: the second is drawn through the DC.
    CFlatIdMap<Entry*> m_index;
    std::vector<std::unique_ptr<Entry>> m_entries;
    std::size_t m_max;
    // Stamps not used by the last two drawings go once the cache holds this many (and
    // when it is full), at most once a drawing.
    static constexpr std::size_t kLeastBeforeSweep = 64;
    std::size_t m_nextSweep = kLeastBeforeSweep;
    unsigned m_generation = 1;
    unsigned m_sweptAt = 0;
    const void* m_font = nullptr;
    COLORREF m_back = 0, m_ink = 0;
};
