#pragma once
// The ordinary text cell: stores every attribute; an unset one comes from the
// grid's default cell for the cell's category.
//
// A grid holds one of these per row and column, so the cell keeps only what
// nearly every cell uses (state, format, text, grid) in line; data, image,
// colours, font, margin and the editing state live in a small record made on
// the first write of a value other than the default.
#include "GridCellBase.h"
#include "GridCellText.h"

#include <memory>

class CGridCell : public CGridCellBase {
    DECLARE_DYNCREATE(CGridCell)

public:
    CGridCell();
    ~CGridCell() override;

    void SetText(LPCTSTR szText) override { m_strText.Assign(szText); }
    void SetImage(int nImage) override;
    void SetData(LPARAM lParam) override;
    void SetFormat(DWORD nFormat) override { m_nFormat = nFormat; }
    void SetTextClr(COLORREF clr) override;
    void SetBackClr(COLORREF clr) override;
    void SetFont(const LOGFONT* plf) override;
    void SetMargin(UINT nMargin) override;
    void SetGrid(CGridCtrl* pGrid) override { m_pGrid = pGrid; }
    // The ordinary cells do not keep their place (the grid hands row and column to
    // every call that needs them), nor do the kinds made from them.
    void SetCoords(int, int) final {}
    BOOL KeepsCoords() const final { return FALSE; }

    LPCTSTR GetText() const override { return m_strText.c_str(); }
    int GetImage() const override { return m_pExtra ? m_pExtra->nImage : -1; }
    LPARAM GetData() const override { return m_pExtra ? m_pExtra->lParam : 0; }
    DWORD GetFormat() const override;
    COLORREF GetTextClr() const override { return m_pExtra ? m_pExtra->crFgClr : CLR_DEFAULT; }
    COLORREF GetBackClr() const override { return m_pExtra ? m_pExtra->crBkClr : CLR_DEFAULT; }
    LOGFONT* GetFont() const override;
    CFont* GetFontObject() const override;
    CGridCtrl* GetGrid() const override { return m_pGrid; }
    CWnd* GetEditWnd() const override { return m_pExtra ? m_pExtra->pEditWnd : nullptr; }
    UINT GetMargin() const override;

    BOOL IsDefaultFont() const override { return CellFont() == nullptr; }
    BOOL IsEditing() const override { return m_pExtra ? m_pExtra->bEditing : FALSE; }
    void Reset() override;

    BOOL Edit(int nRow, int nCol, CRect rect, CPoint point, UINT nID, UINT nChar) override;
    void EndEdit() override;
    void OnEndEdit() override;

    // Whether any attribute past state, format and text was ever given a value of
    // its own (a cell without one shows the defaults for all of them).
    bool HasExtra() const { return m_pExtra != nullptr; }

    // The font object for a LOGFONT, one per distinct font, kept for the life of
    // the program so that a pointer handed out never dangles.
    static CFont* SharedFontFor(const LOGFONT& lf);

protected:
    struct Extra {
        LPARAM lParam = 0;
        int nImage = -1;
        COLORREF crFgClr = CLR_DEFAULT;
        COLORREF crBkClr = CLR_DEFAULT;
        UINT nMargin = static_cast<UINT>(-1);
        BOOL bEditing = FALSE;
        CWnd* pEditWnd = nullptr;
        std::unique_ptr<LOGFONT> plfFont;
    };
    Extra& MutableExtra();
    // The cell's own font, null when it takes the default cell's.
    LOGFONT* CellFont() const { return m_pExtra ? m_pExtra->plfFont.get() : nullptr; }
    void SetEditing(BOOL bEditing);
    void SetEditWnd(CWnd* pEditWnd);

    // Right after the base's state word, in its tail padding.
    DWORD m_nFormat = static_cast<DWORD>(-1);
    CGridCellText m_strText;
    CGridCtrl* m_pGrid = nullptr;
    std::unique_ptr<Extra> m_pExtra;
};
