#include "ChildFrame.h"

#include "AutoHideFrame.h"
#include "Document.h"
#include "Messages.h"
#include "RuntimeClassRegistry.h"
#include "View.h"
#include "WinApp.h"

namespace {

constexpr UINT WM_VIEW_ACTIVATE = 0x9247;

// The vehicle map view is made by a later part of the program; it is known by name.
bool IsMapView(CView* view) {
    const CRuntimeClass* mapView = AfxFindRuntimeClass("COrvekView");
    return view && mapView && view->IsKindOf(mapView);
}

}  // namespace

IMPLEMENT_DYNCREATE(CChildFrame, CMDIChildWnd)

BEGIN_MESSAGE_MAP(CChildFrame, CMDIChildWnd)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CChildFrame::CChildFrame() = default;
CChildFrame::~CChildFrame() = default;

void CChildFrame::OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd) {
    CMDIChildWnd::OnMDIActivate(bActivate, pActivateWnd, pDeactivateWnd);
    // Only the frame's own part of the switch: the one entered tells its view 1,
    // the one left tells its view 0.
    CView* view = GetActiveView();
    if (!IsMapView(view)) return;
    if (bActivate && pActivateWnd == this) view->SendMessage(WM_VIEW_ACTIVATE, 1, 0);
    else if (!bActivate && pDeactivateWnd == this) view->SendMessage(WM_VIEW_ACTIVATE, 0, 0);
}

void CChildFrame::OnDestroy() {
    std::string title;
    bool haveDocument = false;
    if (CDocument* doc = GetActiveDocument()) {
        title = doc->GetTitle();
        haveDocument = true;
    }
    CMDIChildWnd::OnDestroy();
    if (!haveDocument) return;
    // The main frame forgets the view at once; nothing here needs to wait.
    if (auto* main = dynamic_cast<CAutoHideFrame*>(AfxGetMainWnd())) main->OnChildFrameClosed(title);
}
