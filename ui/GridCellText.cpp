/*
 * Switches a text between an in-place buffer and a heap block, with the last byte telling which is
 * in use. Assign picks the form by length and releases the old block.
 */
#include "GridCellText.h"

#include <cstring>

void CGridCellText::Empty() noexcept {
    m_bytes[0] = '\0';
    m_bytes[kTag] = static_cast<char>(kTag);
}

void CGridCellText::FreeHeap() noexcept {
    if (IsInPlace()) return;
    char* heap;
    std::memcpy(&heap, m_bytes, sizeof heap);
    delete[] heap;
}

const char* CGridCellText::c_str() const {
    if (IsInPlace()) return m_bytes;
    const char* heap;
    std::memcpy(&heap, m_bytes, sizeof heap);
    return heap;
}

void CGridCellText::Clear() {
    FreeHeap();
    Empty();
}

void CGridCellText::Assign(const char* text) {
    if (!text) text = "";
    const std::size_t length = std::strlen(text);
    if (length < kTag + 1) {
        // Copied before the old heap text goes: the text may be that one.
        char bytes[16];
        std::memcpy(bytes, text, length);
        FreeHeap();
        std::memcpy(m_bytes, bytes, length);
        m_bytes[length] = '\0';
        // Three bytes store 12 here; fifteen store 0, which doubles as the closing NUL.
        m_bytes[kTag] = static_cast<char>(kTag - length);
        return;
    }
    // Allocated and copied before the old text goes, so a throwing new leaves it intact.
    char* heap = new char[length + 1];
    std::memcpy(heap, text, length + 1);
    FreeHeap();
    std::memcpy(m_bytes, &heap, sizeof heap);
    m_bytes[kTag] = kHeapTag;
}
