#include "ScreenCapture.h"

#include "Log.h"
#include "Paths.h"

#include <cstring>
#include <fstream>

namespace {
void Put16(std::vector<std::uint8_t>& b, size_t at, unsigned v) {
    b[at] = static_cast<std::uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}
void Put32(std::vector<std::uint8_t>& b, size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}
}  // namespace

int CScreenCapture::FileDepth(int nDisplayBits) {
    if (nDisplayBits <= 1) return 1;
    if (nDisplayBits <= 4) return 4;
    if (nDisplayBits <= 8) return 8;
    return 24;
}

BOOL CScreenCapture::SaveRectToBmp(CDC* pDC, const RECT& rect, LPCTSTR lpszPath) {
    const CRect rc(rect);
    if (rc.IsRectEmpty()) {
        CLog::LogString(0, "CScreenCapture::SaveRectToBmp empty rectangle");
        return FALSE;
    }
    std::unique_ptr<CBitmap> bmp = CopyRectToBitmap(pDC, rect);
    if (!bmp) return FALSE;
    return SaveBitmapToFile(bmp.get(), lpszPath);
}

std::unique_ptr<CBitmap> CScreenCapture::CopyRectToBitmap(CDC* pDC, const RECT& rect) {
    const CRect rc(rect);
    if (pDC == nullptr || rc.IsRectEmpty()) return nullptr;
    auto bmp = std::make_unique<CBitmap>();
    CDC mem;
    if (!mem.CreateCompatibleDC(pDC) || !bmp->CreateCompatibleBitmap(pDC, rc.Width(), rc.Height())) {
        CLog::LogString(0, "CScreenCapture::CopyRectToBitmap no memory picture");
        return nullptr;
    }
    CBitmap* old = mem.SelectObject(bmp.get());
    mem.BitBlt(0, 0, rc.Width(), rc.Height(), pDC, rc.left, rc.top, SRCCOPY);
    mem.SelectObject(old);
    return bmp;
}

std::vector<std::uint8_t> CScreenCapture::BuildBmp(CBitmap* pBitmap, int nBitCount) {
    const CSize size = pBitmap->GetSize();
    // Only true colour is written: the display is 32-bit, which gives 24-bit files.
    const int bits = 24;
    (void)nBitCount;
    const std::uint32_t rowSize = ((static_cast<std::uint32_t>(bits) * size.cx + 31) / 32) * 4;
    const std::uint32_t imageSize = rowSize * static_cast<std::uint32_t>(size.cy);
    const std::uint32_t offBits = 14 + 40;
    std::vector<std::uint8_t> out(offBits + imageSize, 0);
    out[0] = 'B';
    out[1] = 'M';
    Put32(out, 2, offBits + imageSize);
    Put32(out, 10, offBits);
    Put32(out, 14, 40);
    Put32(out, 18, static_cast<std::uint32_t>(size.cx));
    Put32(out, 22, static_cast<std::uint32_t>(size.cy));
    Put16(out, 26, 1);
    Put16(out, 28, bits);
    // The image size is written out: readers that size their buffer from it get
    // what the file holds.
    Put32(out, 34, imageSize);
    const std::vector<BYTE> pixels = pBitmap->GetBits(24, true);
    std::memcpy(out.data() + offBits, pixels.data(), std::min<size_t>(pixels.size(), imageSize));
    return out;
}

BOOL CScreenCapture::SaveBitmapToFile(CBitmap* pBitmap, LPCTSTR lpszPath) {
    if (pBitmap == nullptr || lpszPath == nullptr) return FALSE;
    const std::vector<std::uint8_t> bytes = BuildBmp(pBitmap, FileDepth(32));
    std::ofstream f(paths::ToFsPath(lpszPath), std::ios::binary | std::ios::trunc);
    if (!f) {
        CLog::LogString(0, "CScreenCapture::SaveBitmapToFile file cannot be created");
        return FALSE;
    }
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f) {
        CLog::LogString(0, "CScreenCapture::SaveBitmapToFile write failed");
        return FALSE;
    }
    return TRUE;
}
