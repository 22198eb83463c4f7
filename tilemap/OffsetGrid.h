#pragma once
// Offset correction of GPS positions by two grids of cells in 1/360000 degree: a
// fine grid over one region and a coarse grid over the whole served area. The
// cell values are data the suite does not ship; they are read from a grid file
// (40,000 fine cells, then 250,000 coarse cells, int32 little-endian, row by row,
// rows counting northwards). Without the file every offset is (0, 0).
#include "WinTypes.h"

#include <string>
#include <string_view>
#include <vector>

class COffsetGrid {
public:
    static constexpr int kFineSide = 200;
    static constexpr int kCoarseSide = 500;
    static constexpr std::size_t kFileSize = (kFineSide * kFineSide + kCoarseSide * kCoarseSide) * 4;

    // FALSE when the file is missing or not exactly kFileSize bytes; the grids then
    // stay as they were.
    BOOL LoadFile(std::string_view gbkPath);
    // The same from a grid file's bytes already in memory.
    BOOL LoadBytes(std::string_view bytes);
    // Sets both grids at once (tests, or a caller that has the cells elsewhere).
    BOOL SetCells(std::vector<std::int32_t> fine, std::vector<std::int32_t> coarse);
    bool IsLoaded() const { return !m_fine.empty(); }

    struct Offset {
        int dx = 0;
        int dy = 0;
    };
    // x, y in 1/360000 degree.
    Offset LookupOffset(std::int32_t x, std::int32_t y) const;
    // Pairs of (longitude, latitude); sign +1 adds the offset, -1 removes it. The
    // source and destination may be the same array.
    void ApplyOffset(int sign, const double* src, double* dst, int count) const;

    static Offset DecodeCell(std::int32_t cell);

private:
    std::vector<std::int32_t> m_fine;
    std::vector<std::int32_t> m_coarse;
};
