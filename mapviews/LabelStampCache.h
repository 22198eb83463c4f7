#pragma once
// The pieces of map labels as stamps made once (each text in its two colours, each
// box size, each leader), drawn again by putting their pixels into the overlay's
// rows. Plates stay while their vehicles stay in view; the bound keeps memory flat
// however large the fleet: once it is full, stamps that neither this drawing nor
// the one before used make room, and when every stamp is in use a new piece is
// refused (its label is then drawn through the DC), so a view of more labels than
// the bound keeps the first ones instead of making every stamp anew at each drawing.
#include "DrawingStamp.h"

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>

class CLabelStampCache {
public:
    explicit CLabelStampCache(std::size_t maxStamps = 16384);

    // Stamps are made for one font and pair of text colours; another starts afresh.
    void SetLook(const void* font, COLORREF back, COLORREF ink);
    // A drawing of the whole overlay starts (stamps used by it are kept).
    void NextDrawing() { ++m_generation; }

    // The stamp kept under the key, null when there is none.
    const CDrawingStamp* Find(const std::string& key);
    // Makes the stamp by make and keeps it under the key; null when make fails or
    // the cache is full of stamps in use.
    const CDrawingStamp* Add(const std::string& key, const std::function<BOOL(CDrawingStamp&)>& make);

    std::size_t Size() const { return m_stamps.size(); }
    std::size_t Bytes() const;

private:
    struct Entry {
        CDrawingStamp stamp;
        unsigned generation = 0;
    };
    std::unordered_map<std::string, Entry> m_stamps;
    std::size_t m_max;
    unsigned m_generation = 1;
    unsigned m_sweptAt = 0;  // a full cache is swept once a drawing at most
    const void* m_font = nullptr;
    COLORREF m_back = 0, m_ink = 0;
};
