/*
 * Passes docking, start-up display and destruction straight to the MDI frame base; the two
 * child-window notifications do nothing here, so a derived frame that needs them overrides them.
 */
#include "AutoHideFrame.h"

IMPLEMENT_DYNCREATE(CAutoHideFrame, CMDIFrameWnd)

BEGIN_MESSAGE_MAP(CAutoHideFrame, CMDIFrameWnd)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CAutoHideFrame::CAutoHideFrame() = default;
CAutoHideFrame::~CAutoHideFrame() = default;

void CAutoHideFrame::EnableDocking(DWORD dwDockStyle) { CMDIFrameWnd::EnableDocking(dwDockStyle); }

void CAutoHideFrame::ShowAtStart(int nCmdShow) { ShowWindow(nCmdShow); }

void CAutoHideFrame::OnChildFrameClosed(const std::string&) {}

void CAutoHideFrame::OnTabSelChanged() {}

void CAutoHideFrame::OnDestroy() { CMDIFrameWnd::OnDestroy(); }
