#pragma once
// The rows of a list that only grows at its end and loses rows anywhere: each row
// keeps the number it was added under (its serial), and a row's place is the count
// of rows still there with a smaller serial. Both ways take O(log n) (a Fenwick
// tree over the serials), so deleting one row of a long list does not renumber
// every row after it.
#include <cstdint>
#include <vector>

class CRowRanks {
public:
    void Clear();
    // A row added at the end; its serial.
    std::uint32_t Append();
    // The serial of the row now at place `row` (0-based); the row must exist.
    std::uint32_t SerialAt(int row) const;
    // Takes the row of that serial out; later rows move up one place.
    void Remove(std::uint32_t serial);
    bool Contains(std::uint32_t serial) const;
    // The place of a row still there.
    int RowOf(std::uint32_t serial) const;
    int GetCount() const { return m_count; }

private:
    void Add(std::uint32_t serial, int delta);
    int Prefix(std::uint32_t serial) const;  // rows with a serial below `serial`

    std::vector<int> m_tree;  // 1-based Fenwick sums over serials
    std::vector<bool> m_live;
    int m_count = 0;
};
