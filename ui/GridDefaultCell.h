#pragma once
// The defaults of one category of cells, with the default row height and column
// width, measured from the category's font.
#include "GdiObjects.h"
#include "GridCell.h"

class CGridDefaultCell : public CGridCell {
    DECLARE_DYNCREATE(CGridDefaultCell)

public:
    CGridDefaultCell();
    ~CGridDefaultCell() override;

    void SetData(LPARAM) override {}
    void SetState(DWORD) override {}
    void SetFont(const LOGFONT* plf) override;
    DWORD GetState() const override { return m_nState | GRIDIS_READONLY; }
    LOGFONT* GetFont() const override { return CellFont(); }
    CFont* GetFontObject() const override;

    virtual DWORD GetStyle() const { return m_dwStyle; }
    virtual void SetStyle(DWORD dwStyle) { m_dwStyle = dwStyle; }
    virtual int GetWidth() const { return m_nWidth; }
    virtual int GetHeight() const { return m_nHeight; }
    virtual void SetWidth(int nWidth) { m_nWidth = nWidth; }
    virtual void SetHeight(int nHeight) { m_nHeight = nHeight; }

protected:
    int m_nWidth = 30;
    int m_nHeight = 10;
    mutable CFont m_Font;
    DWORD m_dwStyle = 0;
};
