#pragma once
// A list of same-sized images drawn by index: tree, list and tool-bar images.
// Images added with a mask colour are transparent where they have that colour.
#include "GdiObjects.h"

#include <memory>

class CDC;

constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR = 0x0000;
constexpr UINT ILC_COLOR4 = 0x0004;
constexpr UINT ILC_COLOR8 = 0x0008;
constexpr UINT ILC_COLOR24 = 0x0018;
constexpr UINT ILC_COLOR32 = 0x0020;
constexpr UINT ILD_NORMAL = 0x0000;
constexpr UINT ILD_TRANSPARENT = 0x0001;
constexpr UINT ILD_BLEND25 = 0x0002;
constexpr UINT ILD_FOCUS = 0x0002;
constexpr UINT ILD_BLEND50 = 0x0004;
constexpr UINT ILD_SELECTED = 0x0004;

class CImageList : public CObject {
public:
    CImageList();
    ~CImageList() override;
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow);
    // From a strip of cx-wide pictures in the "res" folder (see CBitmap::LoadBitmap).
    BOOL Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask);
    BOOL DeleteImageList();
    BOOL IsCreated() const;
    int GetImageCount() const;
    BOOL GetIconSize(int* cx, int* cy) const;

    // Adds every cx-wide picture of the bitmap; crMask CLR_NONE keeps every
    // pixel. Answers the index of the first image added, -1 when nothing was.
    int Add(CBitmap* pbmImage, COLORREF crMask);
    int Add(HICON hIcon);
    BOOL Replace(int nImage, HICON hIcon);
    BOOL Remove(int nImage);
    // ILD_SELECTED / ILD_FOCUS blend the image with the highlight colour.
    BOOL Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle);
    // A new icon of one image, which the caller destroys with DestroyIcon.
    HICON ExtractIcon(int nImage) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};
