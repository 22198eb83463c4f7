#pragma once
// The tab strip of the MDI window tab bar: one tab per MDI child window, drawn by
// us (icon, title; the selected tab in blue, a tab whose document has unsaved
// changes in red). Picking a tab activates its child; a right click offers to
// close it.
#include "GdiObjects.h"
#include "Wnd.h"

#include <string>
#include <vector>

class CImageList;

constexpr DWORD TCS_BOTTOM = 0x0002;

class CWindowTabCtrl : public CWnd {
public:
    CWindowTabCtrl();
    ~CWindowTabCtrl() override;

    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    int InsertItem(int nItem, const std::string& text, int nImage, CWnd* pData);
    BOOL DeleteItem(int nItem);
    void DeleteAllItems();
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    std::string GetItemText(int nItem) const;
    BOOL SetItemText(int nItem, const std::string& text);
    CWnd* GetItemData(int nItem) const;
    int GetItemImage(int nItem) const;
    int GetCurSel() const { return m_nCurSel; }
    // -1 clears the selection; answers the previous one.
    int SetCurSel(int nItem);
    // The tab under a client point, -1 when none.
    int HitTest(CPoint point) const;
    BOOL GetItemRect(int nItem, LPRECT lpRect) const;
    // Tabs hanging from the top edge (FALSE) or standing on the bottom edge (TRUE).
    void SetBottomStyle(BOOL bBottom);
    BOOL IsBottomStyle() const { return m_bBottom; }
    void SetImageList(CImageList* pImages) { m_pImages = pImages; }
    CImageList* GetImageList() const { return m_pImages; }

    // Makes the tab's child the active MDI child, as a pick by the user does.
    void ActivateTab(int nItem);
    // The command the close menu of this tab sends: 59163 for "事务管理", else 32778.
    static UINT CloseCommandFor(const std::string& title);

    COLORREF m_crSelText = 0xFF0000;
    COLORREF m_crNormalText = 0x323232;
    COLORREF m_crModifiedText = 0x0000FF;
    CFont m_fontSel;
    CFont m_fontNormal;

protected:
    virtual void DrawItem(CDC* pDC, int nItem, CRect rect);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    struct Item {
        std::string text;
        int image = 0;
        CWnd* data = nullptr;
    };
    void Layout(std::vector<CRect>& rects) const;
    std::vector<Item> m_items;
    int m_nCurSel = -1;
    BOOL m_bBottom = FALSE;
    CImageList* m_pImages = nullptr;
};
