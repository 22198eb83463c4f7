#pragma once
// The one view of Pandrel: it creates the picture-map control through the frame's
// map editing window, keeps it filling the client area, hands it the mouse and the
// keys, and turns the map and drawing commands into calls on it.
#include "EventSinkMap.h"
#include "View.h"

class CAreaMapWnd;
class CCmdUI;
class CMainFrame;

class CPandrelView : public CView {
    DECLARE_DYNCREATE(CPandrelView)

public:
    void OnInitialUpdate() override;
    void OnDraw(CDC* pDC) override;
    CAreaMapWnd* GetMapWnd() const { return m_pMapWnd; }

    afx_msg void OnEditModify();
    afx_msg void OnMoveShape();

    bool m_bEditModify = false;
    bool m_bMoveShape = false;
    BYTE m_nSubMode = 0;

    // The control's events.
    void OnMapDraw(CDC* pDC);
    void OnMapMemDCDraw(short layer, CDC* pDC, LONG x0, LONG y0, short zoom, short width, short height);

protected:
    CMainFrame* Frame() const;
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
    afx_msg void OnShowEffect();
    afx_msg BOOL OnMode(UINT id);
    afx_msg void OnUpdateMode(CCmdUI* pCmdUI);
    afx_msg void OnZoomIn();
    afx_msg void OnZoomOut();
    afx_msg void OnMyMarks();
    afx_msg void OnUpdateMyMarks(CCmdUI* pCmdUI);
    afx_msg BOOL OnVertexCommand(UINT id);
    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()

private:
    CAreaMapWnd* m_pMapWnd = nullptr;
};
