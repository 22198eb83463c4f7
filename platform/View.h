#pragma once
// A view: the child window of a frame that shows a document. Views are created by
// run-time class from a creation context, delete themselves when their window is
// gone, and receive commands before their document and frame do.
#include "Wnd.h"

class CDocument;
class CFrameWnd;
class CDocTemplate;
class CPrintInfo;

// The print commands a view answers.
constexpr UINT ID_FILE_PRINT = 0xE107;
constexpr UINT ID_FILE_PRINT_DIRECT = 0xE108;

// What a frame needs to create its view: the view class, the document it shows,
// and the template and frame it comes from.
struct CCreateContext {
    const CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
    class CView* m_pLastView = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};

// Sent to a frame's descendants once the frame, its views and document exist.
constexpr UINT WM_INITIALUPDATE = 0x0364;
// The id of the pane (view) window of a frame.
constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;
constexpr DWORD AFX_WS_DEFAULT_VIEW = 0x50000000;  // WS_CHILD | WS_VISIBLE

class CView : public CWnd {
    DECLARE_DYNCREATE(CView)

public:
    CView();
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }
    CFrameWnd* GetParentFrame() const;

    // Drawing: WM_PAINT prepares a DC and calls OnDraw.
    virtual void OnDraw(CDC* pDC);
    virtual void OnPrepareDC(CDC* pDC, void* pInfo = nullptr);

    virtual void OnInitialUpdate();
    // The document changed; the default repaints the whole view.
    virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);
    virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView);
    virtual void OnActivateFrame(UINT nState, CFrameWnd* pFrameWnd);

    // Printing (PrinterDC.h runs the job): OnPreparePrinting sets the page range
    // and calls DoPreparePrinting, which asks for the printer; OnBeginPrinting
    // once, OnPrint per page (the default draws the view with OnDraw),
    // OnEndPrinting once. OnPrepareDC gets the CPrintInfo as pInfo.
    virtual BOOL OnPreparePrinting(CPrintInfo* pInfo);
    BOOL DoPreparePrinting(CPrintInfo* pInfo);
    virtual void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo);
    virtual void OnPrint(CDC* pDC, CPrintInfo* pInfo);
    virtual void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo);

    // Commands: the view's map, then its document's.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void PostNcDestroy() override;

protected:
    CDocument* m_pDocument = nullptr;
    friend class CDocument;

    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg void OnFilePrint();
    afx_msg void OnFilePrintDirect();
    LRESULT OnInitialUpdateMessage(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
};
