#include "DocManager.h"

#include "Log.h"

CDocManager::~CDocManager() { RemoveAll(); }

void CDocManager::AddDocTemplate(CDocTemplate* pTemplate) {
    if (pTemplate) m_templateList.push_back(pTemplate);
}

POSITION CDocManager::GetFirstDocTemplatePosition() const {
    return m_templateList.empty() ? nullptr : reinterpret_cast<POSITION>(std::uintptr_t{1});
}

CDocTemplate* CDocManager::GetNextDocTemplate(POSITION& pos) const {
    const auto i = reinterpret_cast<std::uintptr_t>(pos);
    if (i == 0 || i > m_templateList.size()) {
        pos = nullptr;
        return nullptr;
    }
    pos = i < m_templateList.size() ? reinterpret_cast<POSITION>(i + 1) : nullptr;
    return m_templateList[i - 1];
}

CDocTemplate* CDocManager::FindDocTemplate(const CObject* pPrototype) const {
    if (pPrototype == nullptr) return nullptr;
    for (CDocTemplate* t : m_templateList) {
        if (t->m_pViewClass && pPrototype->IsKindOf(t->m_pViewClass)) return t;
    }
    return nullptr;
}

CDocument* CDocManager::OnFileNew() {
    if (m_templateList.size() != 1) {
        CLog::LogString(0, "CDocManager::OnFileNew needs exactly one template");
        return nullptr;
    }
    return m_templateList.front()->OpenDocumentFile(nullptr);
}

void CDocManager::CloseAllDocuments(BOOL bEndSession) {
    for (CDocTemplate* t : m_templateList) t->CloseAllDocuments(bEndSession);
}

BOOL CDocManager::SaveAllModified() {
    for (CDocTemplate* t : m_templateList) {
        if (!t->SaveAllModified()) return FALSE;
    }
    return TRUE;
}

void CDocManager::RemoveAll() {
    for (CDocTemplate* t : m_templateList) delete t;
    m_templateList.clear();
}

CDocManager* AfxGetDocManager() {
    static CDocManager manager;
    return &manager;
}
