#include "OffsetGrid.h"

#include "Log.h"
#include "Paths.h"

#include <fstream>
#include <iterator>

namespace {
constexpr std::int32_t kFineX0 = 41765600, kFineY0 = 9670797, kFineW = 10995, kFineH = 14829;
constexpr std::int32_t kCoarseX0 = 26008558, kCoarseY0 = 6291532, kCoarseW = 46068, kCoarseH = 26487;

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
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() != kFileSize) {
        CLog::LogFormat(0, "COffsetGrid::LoadFile size %zu != %zu", bytes.size(), kFileSize);
        return FALSE;
    }
    auto cell = [&](std::size_t i) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data()) + i * 4;
        return std::int32_t(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                            std::uint32_t(p[3]) << 24);
    };
    std::vector<std::int32_t> fine(kFineSide * kFineSide), coarse(kCoarseSide * kCoarseSide);
    for (std::size_t i = 0; i < fine.size(); ++i) fine[i] = cell(i);
    for (std::size_t i = 0; i < coarse.size(); ++i) coarse[i] = cell(fine.size() + i);
    return SetCells(std::move(fine), std::move(coarse));
}

BOOL COffsetGrid::SetCells(std::vector<std::int32_t> fine, std::vector<std::int32_t> coarse) {
    if (fine.size() != std::size_t(kFineSide * kFineSide) || coarse.size() != std::size_t(kCoarseSide * kCoarseSide)) {
        CLog::LogString(0, "COffsetGrid::SetCells wrong cell count");
        return FALSE;
    }
    m_fine = std::move(fine);
    m_coarse = std::move(coarse);
    return TRUE;
}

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
    if (col >= 0 && col <= 198 && row >= 0 && row <= 198) return DecodeCell(m_fine[row * kFineSide + col]);
    col = (std::int64_t(x) - kCoarseX0) / kCoarseW;
    row = (std::int64_t(y) - kCoarseY0) / kCoarseH;
    if (col >= 0 && col <= 498 && row >= 0 && row <= 498) return DecodeCell(m_coarse[row * kCoarseSide + col]);
    return {};
}

void COffsetGrid::ApplyOffset(int sign, const double* src, double* dst, int count) const {
    for (int i = 0; i < count; ++i) {
        const std::int32_t x = ToUnits(src[2 * i]);
        const std::int32_t y = ToUnits(src[2 * i + 1]);
        const Offset o = LookupOffset(x, y);
        dst[2 * i] = (double(x) + sign * o.dx) / 360000.0;
        dst[2 * i + 1] = (double(y) + sign * o.dy) / 360000.0;
    }
}
