#pragma once
// The text of a grid cell in 16 bytes: up to 15 bytes are kept in place, a
// longer text in one heap allocation. Most texts of a list (plates, names,
// times, numbers) are short, and a large grid holds millions of them, so the
// cell stays small and a short text costs no allocation.
#include <cstddef>

class CGridCellText {
public:
    CGridCellText() noexcept { Empty(); }
    ~CGridCellText() { FreeHeap(); }
    CGridCellText(const CGridCellText&) = delete;
    CGridCellText& operator=(const CGridCellText&) = delete;

    // The text up to its first NUL; null is the empty text. The text may be this one's own.
    void Assign(const char* text);
    void Clear();
    const char* c_str() const;
    bool IsInPlace() const { return m_bytes[kTag] != kHeapTag; }

private:
    static constexpr std::size_t kTag = 15;
    static constexpr char kHeapTag = static_cast<char>(0xFF);
    void Empty() noexcept;
    void FreeHeap() noexcept;

    // In place: the bytes, a NUL, and in the last byte 15 minus the length (so a
    // text of 15 bytes ends on that byte's zero). On the heap: the pointer in
    // the first bytes and kHeapTag in the last.
    alignas(8) char m_bytes[16];
};
