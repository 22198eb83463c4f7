/*
 * Keeps a list of equal-sized pictures as premultiplied ARGB images and draws them by index.
 * Create fixes the cell size and must succeed before Add takes a picture; a bitmap is cut into
 * cells, an icon is scaled to one. Draw and ExtractIcon work on a copy, so the stored pictures
 * stay as they were added. Removing a picture moves the later ones down by one index.
 */
#include "ImageList.h"

#include "DC.h"
#include "Log.h"
#include "SysColors.h"
#include "qt/GdiPrivate.h"

#include <QPainter>

#include <vector>

struct CImageList::Impl {
    bool created = false;
    int cx = 0;
    int cy = 0;
    std::vector<QImage> images;  // ARGB32 premultiplied, cx x cy
};

CImageList::CImageList() : m_pImpl(std::make_unique<Impl>()) {}
CImageList::~CImageList() = default;

// The flags and the growth step are ignored: storage is 32-bit with alpha, and the vector grows by
// itself. A second call empties the list and sets the new cell size.
BOOL CImageList::Create(int cx, int cy, UINT, int nInitial, int) {
    if (cx <= 0 || cy <= 0) {
        CLog::LogFormat(0, "CImageList::Create bad image size %dx%d", cx, cy);
        return FALSE;
    }
    m_pImpl->created = true;
    m_pImpl->cx = cx;
    m_pImpl->cy = cy;
    m_pImpl->images.clear();
    m_pImpl->images.reserve(static_cast<std::size_t>(std::max(0, nInitial)));
    return TRUE;
}

// The strip's height becomes the cell height; its width decides how many pictures Add cuts from
// it.
BOOL CImageList::Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask) {
    CBitmap strip;
    if (!strip.LoadBitmap(nBitmapID)) return FALSE;
    if (!Create(cx, strip.GetSize().cy, ILC_COLOR24 | ILC_MASK, 0, nGrow)) return FALSE;
    return Add(&strip, crMask) >= 0;
}

BOOL CImageList::DeleteImageList() {
    const bool was = m_pImpl->created;
    *m_pImpl = Impl{};
    return was;
}

BOOL CImageList::IsCreated() const { return m_pImpl->created; }

int CImageList::GetImageCount() const { return static_cast<int>(m_pImpl->images.size()); }

BOOL CImageList::GetIconSize(int* cx, int* cy) const {
    if (!m_pImpl->created) return FALSE;
    if (cx) *cx = m_pImpl->cx;
    if (cy) *cy = m_pImpl->cy;
    return TRUE;
}

int CImageList::Add(CBitmap* pbmImage, COLORREF crMask) {
    auto* b = pbmImage ? gdi::As<BitmapData>(pbmImage->m_hObject, GdiKind::Bitmap) : nullptr;
    if (!m_pImpl->created || b == nullptr) return -1;  // a missing bitmap adds nothing
    b->surface->Release();
    const QImage src = b->surface->image.convertToFormat(QImage::Format_ARGB32);
    // A strip 70 wide with 16-wide cells gives 4 pictures and drops the last 6 columns. One
    // narrower than a cell still gives one picture, which copy() pads with transparent pixels.
    const int count = std::max(1, src.width() / m_pImpl->cx);
    const int first = GetImageCount();
    // The key is compared without alpha, and before premultiplying, which would change the colours
    // of half-transparent pixels.
    const QRgb key = gdi::ToQRgb(crMask) & 0x00FFFFFF;
    for (int i = 0; i < count; ++i) {
        QImage img = src.copy(i * m_pImpl->cx, 0, m_pImpl->cx, m_pImpl->cy);
        if (crMask != CLR_NONE) {
            for (int y = 0; y < img.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
                for (int x = 0; x < img.width(); ++x)
                    if ((row[x] & 0x00FFFFFF) == key) row[x] = 0;
            }
        }
        m_pImpl->images.push_back(img.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    return first;
}

int CImageList::Add(HICON hIcon) {
    auto* icon = gdi::As<IconData>(hIcon, GdiKind::Icon);
    if (!m_pImpl->created || icon == nullptr || icon->image.isNull()) return -1;
    QImage img = icon->image;
    if (img.size() != QSize(m_pImpl->cx, m_pImpl->cy))
        img = img.scaled(m_pImpl->cx, m_pImpl->cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_pImpl->images.push_back(img.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    return GetImageCount() - 1;
}

BOOL CImageList::Replace(int nImage, HICON hIcon) {
    if (nImage < 0 || nImage >= GetImageCount()) return FALSE;
    // Add brings the checks, the scaling and the conversion; its new last picture is then moved
    // into the slot, so the count ends unchanged.
    const int added = Add(hIcon);
    if (added < 0) return FALSE;
    m_pImpl->images[static_cast<std::size_t>(nImage)] = m_pImpl->images.back();
    m_pImpl->images.pop_back();
    return TRUE;
}

BOOL CImageList::Remove(int nImage) {
    if (nImage == -1) {
        m_pImpl->images.clear();
        return TRUE;
    }
    if (nImage < 0 || nImage >= GetImageCount()) return FALSE;
    m_pImpl->images.erase(m_pImpl->images.begin() + nImage);
    return TRUE;
}

BOOL CImageList::Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle) {
    if (pDC == nullptr || nImage < 0 || nImage >= GetImageCount()) return FALSE;
    // QImage shares its pixels until written to; the painter below detaches this copy, and the
    // tint stays out of the list.
    QImage img = m_pImpl->images[static_cast<std::size_t>(nImage)];
    if (nStyle & (ILD_BLEND50 | ILD_BLEND25)) {
        // Selected and focused images are tinted with the highlight colour.
        const QColor tint = gdi::ToQColor(GetSysColor(COLOR_HIGHLIGHT));
        QPainter p(&img);
        // SourceAtop keeps the picture's own alpha, so transparent pixels stay clear instead of
        // becoming a tinted box.
        p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        p.setOpacity((nStyle & ILD_BLEND50) ? 0.5 : 0.25);
        p.fillRect(img.rect(), tint);
    }
    auto* icon = new IconData;
    icon->image = img;
    const BOOL ok = pDC->DrawIcon(pt.x, pt.y, icon);
    delete icon;
    return ok;
}

HICON CImageList::ExtractIcon(int nImage) const {
    if (nImage < 0 || nImage >= GetImageCount()) return nullptr;
    auto* icon = new IconData;
    icon->image = m_pImpl->images[static_cast<std::size_t>(nImage)];
    return icon;
}
