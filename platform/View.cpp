/*
 * Ties a child window to a document. Creation registers the view with the document named in the
 * creation parameters, and the end of the window deletes the object, whose destructor unregisters
 * it. Painting and default printing both end in OnDraw, while the initial update and later changes
 * go through OnUpdate.
 */
#include "View.h"

#include "DC.h"
#include "Document.h"
#include "FrameWnd.h"
#include "PrinterDC.h"

IMPLEMENT_DYNCREATE(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_MESSAGE(WM_INITIALUPDATE, OnInitialUpdateMessage)
    ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
    ON_COMMAND(ID_FILE_PRINT_DIRECT, OnFilePrintDirect)
END_MESSAGE_MAP()

CView::CView() = default;

CView::~CView() {
    if (m_pDocument) m_pDocument->RemoveView(this);
}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs) {
    cs.style |= WS_CLIPSIBLINGS;
    return CWnd::PreCreateWindow(cs);
}

CFrameWnd* CView::GetParentFrame() const {
    // The frame test comes before the style test, so a frame that is itself a child window is
    // still found. A view inside a popup gets null, even if a frame lies beyond it.
    for (CWnd* w = GetParent(); w != nullptr; w = w->GetParent()) {
        if (w->IsKindOf(RUNTIME_CLASS(CFrameWnd))) return static_cast<CFrameWnd*>(w);
        if (!(w->GetStyle() & WS_CHILD)) break;
    }
    return nullptr;
}

int CView::OnCreate(LPCREATESTRUCT lpcs) {
    if (CWnd::OnCreate(lpcs) == -1) return -1;
    // The cast is unchecked: creation parameters must be null or point to a CCreateContext.
    auto* ctx = static_cast<CCreateContext*>(lpcs->lpCreateParams);
    if (ctx != nullptr && ctx->m_pCurrentDoc != nullptr) ctx->m_pCurrentDoc->AddView(this);
    return 0;
}

void CView::OnDestroy() {
    // Clears the frame's active view first, since PostNcDestroy later deletes this object and the
    // frame would keep a dangling pointer.
    if (CFrameWnd* f = GetParentFrame(); f != nullptr && f->GetActiveView() == this) f->SetActiveView(nullptr, FALSE);
    CWnd::OnDestroy();
}

void CView::PostNcDestroy() {
    // Views are made by run-time class and owned by nobody: they go with their window.
    delete this;
}

void CView::OnPaint() {
    CPaintDC dc(this);
    OnPrepareDC(&dc);
    OnDraw(&dc);
}

void CView::OnDraw(CDC*) {}
void CView::OnPrepareDC(CDC*, void*) {}

LRESULT CView::OnInitialUpdateMessage(WPARAM, LPARAM) {
    OnInitialUpdate();
    return 0;
}

void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

void CView::OnUpdate(CView*, LPARAM, CObject*) { Invalidate(TRUE); }

void CView::OnActivateView(BOOL bActivate, CView* pActivateView, CView*) {
    if (bActivate && pActivateView == this && m_hWnd) SetFocus();
}

void CView::OnActivateFrame(UINT, CFrameWnd*) {}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // For a command both handle, the view wins and the document never sees it.
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    return m_pDocument != nullptr && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CView::OnPreparePrinting(CPrintInfo* pInfo) { return DoPreparePrinting(pInfo); }

BOOL CView::DoPreparePrinting(CPrintInfo* pInfo) {
    if (pInfo == nullptr) return FALSE;
    // A direct job or one with an output file needs no printer choice, so no dialog appears.
    if (pInfo->m_bDirect || !pInfo->m_setup.strOutputFile.empty()) return TRUE;
    return AfxDoPrintDialog(pInfo, this);
}

void CView::OnBeginPrinting(CDC*, CPrintInfo*) {}
void CView::OnPrint(CDC* pDC, CPrintInfo*) { OnDraw(pDC); }
void CView::OnEndPrinting(CDC*, CPrintInfo*) {}

void CView::OnFilePrint() {
    CPrintInfo info;
    AfxPrintView(this, &info);
}

void CView::OnFilePrintDirect() {
    CPrintInfo info;
    info.m_bDirect = TRUE;
    AfxPrintView(this, &info);
}
