/*
 * Turns a grid file into two cell vectors and shifts positions by the offsets found there.
 * LoadFile reads the bytes, LoadBytes checks and splits them, and SetCells installs both grids
 * together. ApplyOffset then converts degrees to integer units, and LookupOffset tries the fine
 * grid before the coarse one. With no cells set, the lookups yield zero offsets.
 */
#include "OffsetGrid.h"

#include "Log.h"
#include "Paths.h"

#include <bit>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {
constexpr std::int32_t kFineX0 = 41765600, kFineY0 = 9670797, kFineW = 10995, kFineH = 14829;
constexpr std::int32_t kCoarseX0 = 26008558, kCoarseY0 = 6291532, kCoarseW = 46068, kCoarseH = 26487;

// Truncates towards zero: 116.5 degrees gives 41940000. The negated range test also catches NaN,
// which fails both comparisons.
std::int32_t ToUnits(double degrees) {
    const double v = degrees * 360000.0;
    // Out-of-range input must not be undefined behaviour; such a point is outside
    // both grids anyway.
    if (!(v > -2147483648.0 && v < 2147483648.0)) return 0;
    return std::int32_t(v);
}
}  // namespace

BOOL COffsetGrid::LoadFile(std::string_view gbkPath) {
    std::ifstream in(paths::ToFsPath(gbkPath), std::ios::binary);
    if (!in) {
        CLog::LogString(1, "COffsetGrid::LoadFile no grid file, positions stay uncorrected");
        return FALSE;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return LoadBytes(bytes);
}

BOOL COffsetGrid::LoadBytes(std::string_view bytes) {
    // The exact size keeps both copies below inside the buffer: (40000 + 250000) * 4 = 1160000
    // bytes.
    if (bytes.size() != kFileSize) {
        CLog::LogFormat(0, "COffsetGrid::LoadFile size %zu != %zu", bytes.size(), kFileSize);
        return FALSE;
    }
    // The file's cells are little-endian int32, as they are in memory here.
    auto cells = [](const char* from, std::size_t count) {
        std::vector<std::int32_t> out(count);
        // The bytes may start at an unaligned address, so they are copied rather than read through
        // an int32 pointer.
        std::memcpy(out.data(), from, count * sizeof(std::int32_t));
        if constexpr (std::endian::native == std::endian::big) {
            for (std::int32_t& c : out) c = std::int32_t(__builtin_bswap32(std::uint32_t(c)));
        }
        return out;
    };
    const std::size_t fineCount = std::size_t(kFineSide) * kFineSide;
    std::vector<std::int32_t> fine = cells(bytes.data(), fineCount);
    std::vector<std::int32_t> coarse = cells(bytes.data() + fineCount * 4, std::size_t(kCoarseSide) * kCoarseSide);
    return SetCells(std::move(fine), std::move(coarse));
}

BOOL COffsetGrid::SetCells(std::vector<std::int32_t> fine, std::vector<std::int32_t> coarse) {
    // Both counts are checked before either grid is moved, so a refusal leaves the old pair whole.
    if (fine.size() != std::size_t(kFineSide * kFineSide) || coarse.size() != std::size_t(kCoarseSide * kCoarseSide)) {
        CLog::LogString(0, "COffsetGrid::SetCells wrong cell count");
        return FALSE;
    }
    m_fine = std::move(fine);
    m_coarse = std::move(coarse);
    return TRUE;
}

// The upper 16 bits are dx in two's complement, the lower 16 are dy in the file's own form.
// 0xFFFE0003 gives (-2, 3); a low half of 0xFFFD gives dy = 65533 - 65535 = -2.
COffsetGrid::Offset COffsetGrid::DecodeCell(std::int32_t cell) {
    const std::uint32_t v = std::uint32_t(cell);
    Offset o;
    o.dx = std::int16_t(std::uint16_t(v >> 16));
    const int low = int(v & 0xFFFF);
    // The grid data count the negative latitude offsets down from 0xFFFF, so 0xFFFF
    // itself is no offset at all.
    o.dy = low > 0x8000 ? low - 0xFFFF : low;
    return o;
}

COffsetGrid::Offset COffsetGrid::LookupOffset(std::int32_t x, std::int32_t y) const {
    if (m_fine.empty()) return {};
    // 64-bit differences: an extreme x must not overflow before the range test.
    std::int64_t col = (std::int64_t(x) - kFineX0) / kFineW;
    std::int64_t row = (std::int64_t(y) - kFineY0) / kFineH;
    // For x = 41940000, y = 10800000 the column is 174400 / 10995 = 15 and the row 1129203 / 14829
    // = 76, so cell 76 * 200 + 15 = 15215 is read. Indexes above 198 go on to the coarse grid.
    if (col >= 0 && col <= 198 && row >= 0 && row <= 198) return DecodeCell(m_fine[row * kFineSide + col]);
    col = (std::int64_t(x) - kCoarseX0) / kCoarseW;
    row = (std::int64_t(y) - kCoarseY0) / kCoarseH;
    if (col >= 0 && col <= 498 && row >= 0 && row <= 498) return DecodeCell(m_coarse[row * kCoarseSide + col]);
    return {};
}

void COffsetGrid::ApplyOffset(int sign, const double* src, double* dst, int count) const {
    for (int i = 0; i < count; ++i) {
        // Both coordinates are read before either is written, which is what lets source and
        // destination be one array. The cell is chosen by the point as given, for either sign. The
        // result is built from the truncated units, so even a zero offset drops fractions of a
        // unit.
        const std::int32_t x = ToUnits(src[2 * i]);
        const std::int32_t y = ToUnits(src[2 * i + 1]);
        const Offset o = LookupOffset(x, y);
        dst[2 * i] = (double(x) + sign * o.dx) / 360000.0;
        dst[2 * i + 1] = (double(y) + sign * o.dy) / 360000.0;
    }
}
