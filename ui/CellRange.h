/*
 * Holds a row and column pair and an inclusive rectangle of such pairs, with tests for validity,
 * membership and overlap. Bounds are stored exactly as given, in any order, so IsValid is what
 * tells a usable block from an unset or reversed one.
 */
#pragma once
// The grid's cell address and cell block. -1 in any part means "no cell".
class CCellID {
public:
    int row;
    int col;
    explicit CCellID(int nRow = -1, int nCol = -1) : row(nRow), col(nCol) {}
    int IsValid() const { return row >= 0 && col >= 0; }
    int operator==(const CCellID& rhs) const { return row == rhs.row && col == rhs.col; }
    int operator!=(const CCellID& rhs) const { return !operator==(rhs); }
};

class CCellRange {
public:
    explicit CCellRange(int nMinRow = -1, int nMinCol = -1, int nMaxRow = -1, int nMaxCol = -1) {
        Set(nMinRow, nMinCol, nMaxRow, nMaxCol);
    }
    void Set(int nMinRow = -1, int nMinCol = -1, int nMaxRow = -1, int nMaxCol = -1) {
        m_nMinRow = nMinRow;
        m_nMinCol = nMinCol;
        m_nMaxRow = nMaxRow;
        m_nMaxCol = nMaxCol;
    }
    // A single cell, with equal minimum and maximum, is valid; reversed bounds are not.
    int IsValid() const { return m_nMinRow >= 0 && m_nMinCol >= 0 && m_nMaxRow >= 0 && m_nMaxCol >= 0 && m_nMinRow <= m_nMaxRow && m_nMinCol <= m_nMaxCol; }
    int InRange(int row, int col) const { return row >= m_nMinRow && row <= m_nMaxRow && col >= m_nMinCol && col <= m_nMaxCol; }
    int InRange(const CCellID& id) const { return InRange(id.row, id.col); }
    // Both ends count: rows 2..4 and columns 1..2 give 3 * 2 = 6. Check IsValid first, because the
    // default block of -1s gives 1.
    int Count() const { return (m_nMaxRow - m_nMinRow + 1) * (m_nMaxCol - m_nMinCol + 1); }
    CCellID GetTopLeft() const { return CCellID(m_nMinRow, m_nMinCol); }
    // Takes the larger minimum and the smaller maximum on each axis. Blocks that don't meet come
    // out reversed: rows 0..2 and 5..7 give 5..2, which IsValid rejects.
    CCellRange Intersect(const CCellRange& rhs) const {
        return CCellRange(m_nMinRow > rhs.m_nMinRow ? m_nMinRow : rhs.m_nMinRow,
                          m_nMinCol > rhs.m_nMinCol ? m_nMinCol : rhs.m_nMinCol,
                          m_nMaxRow < rhs.m_nMaxRow ? m_nMaxRow : rhs.m_nMaxRow,
                          m_nMaxCol < rhs.m_nMaxCol ? m_nMaxCol : rhs.m_nMaxCol);
    }
    int GetMinRow() const { return m_nMinRow; }
    void SetMinRow(int v) { m_nMinRow = v; }
    int GetMinCol() const { return m_nMinCol; }
    void SetMinCol(int v) { m_nMinCol = v; }
    int GetMaxRow() const { return m_nMaxRow; }
    void SetMaxRow(int v) { m_nMaxRow = v; }
    int GetMaxCol() const { return m_nMaxCol; }
    void SetMaxCol(int v) { m_nMaxCol = v; }
    int GetRowSpan() const { return m_nMaxRow - m_nMinRow + 1; }
    int GetColSpan() const { return m_nMaxCol - m_nMinCol + 1; }
    int operator==(const CCellRange& rhs) const {
        return m_nMinRow == rhs.m_nMinRow && m_nMinCol == rhs.m_nMinCol && m_nMaxRow == rhs.m_nMaxRow && m_nMaxCol == rhs.m_nMaxCol;
    }
    int operator!=(const CCellRange& rhs) const { return !operator==(rhs); }

protected:
    int m_nMinRow;
    int m_nMinCol;
    int m_nMaxRow;
    int m_nMaxCol;
};
