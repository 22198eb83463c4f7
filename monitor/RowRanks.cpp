#include "RowRanks.h"

void CRowRanks::Clear() {
    m_tree.clear();
    m_live.clear();
    m_count = 0;
}

std::uint32_t CRowRanks::Append() {
    const auto serial = static_cast<std::uint32_t>(m_live.size());
    m_live.push_back(true);
    // Node i of the tree sums the serials (i - lowbit(i), i]; a new last node takes
    // its own row plus the nodes below it that it covers.
    const std::size_t node = m_live.size();
    int sum = 1;
    for (std::size_t step = 1; step < (node & (~node + 1)); step <<= 1) sum += m_tree[node - step - 1];
    m_tree.push_back(sum);
    ++m_count;
    return serial;
}

void CRowRanks::Add(std::uint32_t serial, int delta) {
    for (std::size_t i = serial + 1; i <= m_tree.size(); i += i & (~i + 1)) m_tree[i - 1] += delta;
}

int CRowRanks::Prefix(std::uint32_t serial) const {
    int sum = 0;
    for (std::size_t i = serial; i > 0; i -= i & (~i + 1)) sum += m_tree[i - 1];
    return sum;
}

std::uint32_t CRowRanks::SerialAt(int row) const {
    // Descends the tree for the first serial with row + 1 live serials up to it.
    std::size_t pos = 0;
    int left = row + 1;
    std::size_t top = 1;
    while (top * 2 <= m_tree.size()) top *= 2;
    for (std::size_t step = top; step > 0; step >>= 1) {
        if (pos + step <= m_tree.size() && m_tree[pos + step - 1] < left) {
            pos += step;
            left -= m_tree[pos - 1];
        }
    }
    return static_cast<std::uint32_t>(pos);
}

void CRowRanks::Remove(std::uint32_t serial) {
    if (!Contains(serial)) return;
    m_live[serial] = false;
    Add(serial, -1);
    --m_count;
}

bool CRowRanks::Contains(std::uint32_t serial) const { return serial < m_live.size() && m_live[serial]; }

int CRowRanks::RowOf(std::uint32_t serial) const { return Prefix(serial); }
