#pragma once
// What Pandrel's three trees share: items shown with a highlight background, the
// name query that highlights every match, look-ups of children by exact text, and
// the pop-ups of menu 166.
#include "TreeCtrl.h"

#include <map>
#include <string>

class CHighlightTree : public CTreeCtrl {
    DECLARE_DYNAMIC(CHighlightTree)

public:
    static constexpr COLORREF kHighlight = RGB(238, 250, 58);

    void ClearHighlights();
    void SetHighlight(HTREEITEM item, COLORREF colour);
    const std::map<HTREEITEM, COLORREF>& Highlights() const { return m_mapHighlight; }
    // Highlights every name that contains the text, expands their parents and pages
    // the first into view; FALSE (after saying so) when nothing matched.
    BOOL HighlightMatches(const std::string& text, const std::map<std::string, HTREEITEM>& names);
    // The query of the dialog template: asks for the text, then highlights.
    void RunQuery(UINT templateId, const std::map<std::string, HTREEITEM>& names);

    // The child of parent whose text is exactly text, or null.
    HTREEITEM FindChild(HTREEITEM parent, const std::string& text) const;
    // That child, or a new last child with the text.
    HTREEITEM FindOrAppend(HTREEITEM parent, const std::string& text);
    // Shows pop-up position of menu 166 at a point of this window; commands come here.
    void TrackPopup(int position, CPoint client);
    // The last pop-up shown (-1 none), for code that drives the trees without a user.
    int m_nLastPopup = -1;

protected:
    std::map<HTREEITEM, COLORREF> m_mapHighlight;

    // The menu of the item (none: empty space) that a right click at the client
    // point shows; Shift+F10 and the menu key show the selected item's, below it.
    virtual void ShowItemMenu(HTREEITEM item, CPoint client) { (void)item, (void)client; }

    afx_msg void OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
    DECLARE_MESSAGE_MAP()
};
