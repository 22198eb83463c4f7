#pragma once
// The abstract cell: the state word and the whole cell interface. Drawing,
// printing and measuring live here, on top of the attribute getters, so every
// kind of cell draws the same way.
#include "GridDefs.h"
#include "Object.h"
#include "WinGeometry.h"

#include <cstddef>
#include <string>

class CDC;
class CFont;
class CPageArena;
class CWnd;
class CGridCtrl;

class CGridCellBase : public CObject {
    DECLARE_DYNAMIC(CGridCellBase)

public:
    CGridCellBase() = default;
    ~CGridCellBase() override = default;
    CGridCellBase(const CGridCellBase&) = delete;

    // Cells made while a grid's arena is current on this thread (the grid's own
    // CreateCell and SetCellType) live in that arena; all others on the heap.
    // delete works on either kind.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
    // Makes pArena the one new cells of this thread come from (null: the heap)
    // and answers the one before.
    static CPageArena* SetCreationArena(CPageArena* pArena);

    virtual void SetText(LPCTSTR szText) = 0;
    virtual void SetImage(int nImage) = 0;
    virtual void SetData(LPARAM lParam) = 0;
    virtual void SetState(DWORD nState) { m_nState = nState; }
    virtual void SetFormat(DWORD nFormat) = 0;
    virtual void SetTextClr(COLORREF clr) = 0;
    virtual void SetBackClr(COLORREF clr) = 0;
    virtual void SetFont(const LOGFONT* plf) = 0;
    virtual void SetMargin(UINT nMargin) = 0;
    virtual void SetGrid(CGridCtrl* pGrid) = 0;
    virtual void SetCoords(int nRow, int nCol) = 0;
    // Whether the cell keeps the place SetCoords gives it. The grid tells only such
    // cells where they moved when rows or columns are inserted, deleted or sorted.
    virtual BOOL KeepsCoords() const { return TRUE; }

    virtual LPCTSTR GetText() const = 0;
    virtual LPCTSTR GetTipText() const { return GetText(); }
    virtual int GetImage() const = 0;
    virtual LPARAM GetData() const = 0;
    virtual DWORD GetState() const { return m_nState; }
    virtual DWORD GetFormat() const = 0;
    virtual COLORREF GetTextClr() const = 0;
    virtual COLORREF GetBackClr() const = 0;
    virtual LOGFONT* GetFont() const = 0;
    virtual CFont* GetFontObject() const = 0;
    virtual CGridCtrl* GetGrid() const = 0;
    virtual CWnd* GetEditWnd() const = 0;
    virtual UINT GetMargin() const = 0;
    virtual CGridCellBase* GetDefaultCell() const;

    virtual BOOL IsDefaultFont() const = 0;
    virtual BOOL IsEditing() const = 0;
    virtual BOOL IsFocused() const { return (GetState() & GRIDIS_FOCUSED) != 0; }
    virtual BOOL IsFixed() const { return (GetState() & GRIDIS_FIXED) != 0; }
    virtual BOOL IsFixedCol() const { return (GetState() & GRIDIS_FIXEDCOL) != 0; }
    virtual BOOL IsFixedRow() const { return (GetState() & GRIDIS_FIXEDROW) != 0; }
    virtual BOOL IsSelected() const { return (GetState() & GRIDIS_SELECTED) != 0; }
    virtual BOOL IsReadOnly() const { return (GetState() & GRIDIS_READONLY) != 0; }
    virtual BOOL IsModified() const { return (GetState() & GRIDIS_MODIFIED) != 0; }
    virtual BOOL IsDropHighlighted() const { return (GetState() & GRIDIS_DROPHILITED) != 0; }

    virtual CGridCellBase& operator=(const CGridCellBase& cell);
    virtual void Reset() { m_nState = 0; }

    virtual BOOL Draw(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBkgnd = TRUE);
    virtual BOOL GetTextRect(LPRECT pRect);
    virtual BOOL GetTipTextRect(LPRECT pRect) { return GetTextRect(pRect); }
    virtual CSize GetTextExtent(LPCTSTR str, CDC* pDC = nullptr);
    virtual CSize GetCellExtent(CDC* pDC);

    virtual BOOL Edit(int nRow, int nCol, CRect rect, CPoint point, UINT nID, UINT nChar);
    virtual BOOL ValidateEdit(LPCTSTR str);
    virtual void EndEdit() {}
    virtual BOOL PrintCell(CDC* pDC, int nRow, int nCol, CRect rect);

    virtual void OnEndEdit() {}
    virtual void OnMouseEnter() {}
    virtual void OnMouseOver() {}
    virtual void OnMouseLeave() {}
    virtual void OnClick(CPoint PointCellRelative);
    virtual void OnClickDown(CPoint PointCellRelative);
    virtual void OnRClick(CPoint PointCellRelative);
    virtual void OnDblClick(CPoint PointCellRelative);
    virtual BOOL OnSetCursor();

protected:
    DWORD m_nState = 0;
};
