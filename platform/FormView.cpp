#include "FormView.h"

#include "Log.h"

#include <atomic>

IMPLEMENT_DYNAMIC(CFormView, CScrollView)

BEGIN_MESSAGE_MAP(CFormView, CScrollView)
    ON_WM_CREATE()
END_MESSAGE_MAP()

namespace {
std::atomic<CFormView::TemplateBuilder> g_builder{nullptr};
}

CFormView::CFormView(UINT nIDTemplate) : m_nIDTemplate(nIDTemplate) {}
CFormView::~CFormView() = default;

void CFormView::SetTemplateBuilder(TemplateBuilder pfn) { g_builder.store(pfn); }

int CFormView::OnCreate(LPCREATESTRUCT lpcs) {
    if (CScrollView::OnCreate(lpcs) == -1) return -1;
    SIZE size{0, 0};
    TemplateBuilder build = g_builder.load();
    if (build == nullptr) {
        CLog::LogString(0, "CFormView::OnCreate no dialog template loader");
    } else if (!build(this, m_nIDTemplate, &size)) {
        CLog::LogString(0, "CFormView::OnCreate template " + std::to_string(m_nIDTemplate) + " not built");
        return -1;
    }
    SetScrollSizes(MM_TEXT, size);
    return 0;
}
