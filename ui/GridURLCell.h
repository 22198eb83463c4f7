#pragma once
// A cell whose text holds a web address: drawn in the link colour, and a click
// opens the address. Cell texts come from server data, so only http and https
// addresses are ever opened; other schemes stay plain text.
#include "GridCell.h"

class CGridURLCell : public CGridCell {
    DECLARE_DYNCREATE(CGridURLCell)

public:
    CGridURLCell();

    BOOL Draw(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBkgnd = TRUE) override;
    // Link cells are never edited in place: a double click opens no editor.
    BOOL Edit(int, int, CRect, CPoint, UINT, UINT) override { return FALSE; }
    void OnClick(CPoint PointCellRelative) override;
    BOOL OnSetCursor() override;

    // The first http or https address in the text, checked; empty when none.
    static std::string FindUrl(const std::string& text);
    static BOOL HasUrl(const std::string& text) { return !FindUrl(text).empty(); }
    BOOL OverURL(CPoint& pt, std::string& strURL);

    void SetUrlColour(COLORREF clr) { m_clrUrl = clr; }
    COLORREF GetUrlColour() const { return m_clrUrl; }
    void SetLaunchUrl(BOOL bLaunch = TRUE) { m_bLaunchUrl = bLaunch; }
    BOOL GetLaunchUrl() const { return m_bLaunchUrl; }

protected:
    COLORREF m_clrUrl;
    BOOL m_bLaunchUrl = TRUE;
    CRect m_Rect;
};
