/*
 * Turns a dialog template into a scrolling view whose controls are built while its window is
 * created. The builder is one setting for the whole program, read anew at each creation, so it
 * must be installed before the views it should serve. Data moves both ways through DoDataExchange,
 * which derived views override.
 */
#include "FormView.h"

#include "Log.h"
#include "SysColors.h"

#include <atomic>

IMPLEMENT_DYNAMIC(CFormView, CScrollView)

BEGIN_MESSAGE_MAP(CFormView, CScrollView)
    ON_WM_CREATE()
END_MESSAGE_MAP()

namespace {
std::atomic<CFormView::TemplateBuilder> g_builder{nullptr};
}

CFormView::CFormView(UINT nIDTemplate) : m_nIDTemplate(nIDTemplate) {}
CFormView::~CFormView() {
    // The controls go with the window, before the font they were given.
    if (GetSafeHwnd() != nullptr) DestroyWindow();
}

void CFormView::SetTemplateBuilder(TemplateBuilder pfn) { g_builder.store(pfn); }

int CFormView::OnCreate(LPCREATESTRUCT lpcs) {
    if (CScrollView::OnCreate(lpcs) == -1) return -1;
    SIZE size{0, 0};
    TemplateBuilder build = g_builder.load();
    const BOOL built = build != nullptr ? build(this, m_nIDTemplate, &size) : m_controls.Build(this, m_nIDTemplate, &size);
    if (!built) {
        CLog::LogString(0, "CFormView::OnCreate template " + std::to_string(m_nIDTemplate) + " not built");
        return -1;
    }
    // MM_TEXT counts in pixels, the unit in which the builder reports the template's size.
    SetScrollSizes(MM_TEXT, size);
    return 0;
}

BOOL CFormView::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return dx.m_bFailed ? FALSE : TRUE;
}

void CFormView::DoDataExchange(CDataExchange*) {}

void CFormView::OnInitialUpdate() {
    UpdateData(FALSE);
    CScrollView::OnInitialUpdate();
}
