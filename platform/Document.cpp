/*
 * Keeps a document's list of views in step with each view's pointer back, and carries the document
 * from opening to its end. AddView and RemoveView change both sides of that link and then call
 * OnChangedViewList, which closes an auto-deleting document once its last view has left. Closing
 * can delete the object, so after RemoveView or OnCloseDocument a caller must not count on the
 * document still existing. The open and save handlers here only update path and modified flag;
 * moving the data is left to overrides.
 */
#include "Document.h"

#include "DocTemplate.h"
#include "FrameWnd.h"
#include "Log.h"
#include "View.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(CDocument, CCmdTarget)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
END_MESSAGE_MAP()

CDocument::CDocument() = default;

CDocument::~CDocument() {
    // Views still pointing here would reach a dead document.
    for (CView* v : m_viewList) v->m_pDocument = nullptr;
    if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCTSTR lpszTitle) {
    m_strTitle = lpszTitle ? lpszTitle : "";
    for (CView* v : m_viewList) {
        if (CFrameWnd* f = v->GetParentFrame()) f->OnUpdateFrameTitle(TRUE);
    }
}

void CDocument::SetPathName(LPCTSTR lpszPathName, BOOL) {
    m_strPathName = lpszPathName ? lpszPathName : "";
    // The title comes from the path only while there is none: "C:\docs\a.txt" gives "a.txt", a
    // path without separators is used whole. A later path does not replace a title.
    if (m_strTitle.empty() && !m_strPathName.empty()) {
        const auto cut = m_strPathName.find_last_of("\\/");
        SetTitle((cut == std::string::npos ? m_strPathName : m_strPathName.substr(cut + 1)).c_str());
    }
}

// Positions are 1-based indexes, so that null ends the walk.
POSITION CDocument::GetFirstViewPosition() const {
    return m_viewList.empty() ? nullptr : reinterpret_cast<POSITION>(std::uintptr_t{1});
}

// With two views, position 1 gives the first and moves on to 2, which gives the second and becomes
// null. A position beyond the list, as after views were removed, ends the walk with null.
CView* CDocument::GetNextView(POSITION& rPosition) const {
    const auto i = reinterpret_cast<std::uintptr_t>(rPosition);
    if (i == 0 || i > m_viewList.size()) {
        rPosition = nullptr;
        return nullptr;
    }
    rPosition = i < m_viewList.size() ? reinterpret_cast<POSITION>(i + 1) : nullptr;
    return m_viewList[i - 1];
}

void CDocument::AddView(CView* pView) {
    // A view already listed is ignored, as RemoveView erases only one entry and a second would be
    // left behind.
    if (pView == nullptr || std::find(m_viewList.begin(), m_viewList.end(), pView) != m_viewList.end()) return;
    m_viewList.push_back(pView);
    pView->m_pDocument = this;
    OnChangedViewList();
}

void CDocument::RemoveView(CView* pView) {
    auto it = std::find(m_viewList.begin(), m_viewList.end(), pView);
    if (it == m_viewList.end()) return;
    m_viewList.erase(it);
    // Cleared before the notification, which may delete this document.
    pView->m_pDocument = nullptr;
    OnChangedViewList();
}

void CDocument::OnChangedViewList() {
    // While OnCloseDocument is emptying the list itself, m_bClosing keeps the last removal from
    // starting a second close.
    if (m_viewList.empty() && m_bAutoDelete && !m_bClosing) OnCloseDocument();
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint) {
    // A view's update may close others: walk a copy, skipping the ones gone.
    const std::vector<CView*> views = m_viewList;
    for (CView* v : views) {
        if (v == pSender) continue;
        if (std::find(m_viewList.begin(), m_viewList.end(), v) == m_viewList.end()) continue;
        v->OnUpdate(pSender, lHint, pHint);
    }
}

BOOL CDocument::OnNewDocument() {
    DeleteContents();
    m_strPathName.clear();
    // Follows DeleteContents, so a modified mark set by an override while clearing does not stick
    // to the new document.
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(LPCTSTR lpszPathName) {
    DeleteContents();
    SetPathName(lpszPathName);
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCTSTR) {
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::DeleteContents() {}

void CDocument::OnCloseDocument() {
    if (m_bClosing) return;
    m_bClosing = true;
    // Destroying a frame destroys its views, which leave the list.
    while (!m_viewList.empty()) {
        // The front is read afresh on each pass, since one frame may take several views with it.
        // Afterwards v may be a destroyed view, so it is only compared by address until it is
        // found still in the list. Each pass removes at least this view, so the loop ends.
        CView* v = m_viewList.front();
        CFrameWnd* f = v->GetParentFrame();
        if (f != nullptr && f->m_hWnd) {
            PreCloseFrame(f);
            f->DestroyWindow();
        } else if (v->m_hWnd) {
            v->DestroyWindow();
        }
        // A view whose window could not go still leaves the document.
        if (!m_viewList.empty() && m_viewList.front() == v) RemoveView(v);
    }
    DeleteContents();
    if (m_bAutoDelete) {
        // DeleteContents has to run before this: from the destructor a virtual call would no
        // longer reach a derived override. No member may be touched afterwards.
        delete this;
        return;
    }
    // A document that outlives its close can get new views and be closed again.
    m_bClosing = false;
}

BOOL CDocument::SaveModified() {
    if (!IsModified()) return TRUE;
    // A failed save answers FALSE, which CanCloseFrame passes on to its caller.
    if (!m_strPathName.empty()) return DoFileSave();
    return TRUE;
}

BOOL CDocument::DoFileSave() {
    if (m_strPathName.empty()) {
        CLog::LogString(0, "CDocument::DoFileSave no path to save to");
        return FALSE;
    }
    if (!OnSaveDocument(m_strPathName.c_str())) {
        CLog::LogString(0, "CDocument::DoFileSave OnSaveDocument failed");
        return FALSE;
    }
    return TRUE;
}

BOOL CDocument::CanCloseFrame(CFrameWnd* pFrame) {
    // Other frames still showing the document: this one may go without asking.
    for (CView* v : m_viewList) {
        CFrameWnd* f = v->GetParentFrame();
        if (f != nullptr && f != pFrame) return TRUE;
    }
    return SaveModified();
}

void CDocument::PreCloseFrame(CFrameWnd*) {}

BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    // The template is asked only for commands the document's own map did not handle.
    return m_pDocTemplate != nullptr && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
