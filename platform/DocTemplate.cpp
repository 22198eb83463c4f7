/*
 * Makes documents and their frames from run-time classes and tracks which documents belong to each
 * template. Opening runs in a fixed order: create and register the document, create the frame with
 * its view, fill the document by OnNewDocument or OnOpenDocument, then do the first update and
 * show the frame. The multiple-document template repeats this for every call, while the
 * single-document one does it once and then refills the same document. The base class holds the
 * shared steps and reaches the documents through the virtual position walk, which each derived
 * class implements over its own storage.
 */
#include "DocTemplate.h"

#include "FrameWnd.h"
#include "Log.h"
#include "RuntimeClassRegistry.h"
#include "WinApp.h"

#include <algorithm>
#include <cstdio>

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

CDocTemplate::CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                           const CRuntimeClass* pViewClass)
    : m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass), m_nIDResource(nIDResource) {}

CDocTemplate::CDocTemplate(UINT nIDResource, const char* lpszDocClass, const char* lpszFrameClass,
                           const char* lpszViewClass)
    : CDocTemplate(nIDResource, AfxFindRuntimeClass(lpszDocClass), AfxFindRuntimeClass(lpszFrameClass),
                   AfxFindRuntimeClass(lpszViewClass)) {
    // The template is still built when a name is unknown; a missing document or frame class is
    // reported again when creation is tried.
    if (!m_pDocClass || !m_pFrameClass || !m_pViewClass)
        CLog::LogString(0, "CDocTemplate::CDocTemplate a class name is not registered");
}

CDocTemplate::~CDocTemplate() = default;

// Skips one newline per index. In "\nText\nText File\nText files\n.txt" index 1 gives "Text" and
// index 4 gives ".txt", which runs to the end of the string. An absent part answers FALSE with
// rString empty, while a part that is present but empty answers TRUE, so callers test for both.
BOOL CDocTemplate::GetDocString(std::string& rString, DocStringIndex index) const {
    rString.clear();
    size_t start = 0;
    for (int i = 0; i < index; ++i) {
        start = m_strDocStrings.find('\n', start);
        if (start == std::string::npos) return FALSE;
        ++start;
    }
    const size_t end = m_strDocStrings.find('\n', start);
    rString = m_strDocStrings.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return TRUE;
}

void CDocTemplate::AddDocument(CDocument* pDoc) {
    // The base sets only the back pointer; derived templates add their own record of the document.
    if (pDoc) pDoc->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument* pDoc) {
    // The check keeps a document that belongs to another template attached to it.
    if (pDoc && pDoc->m_pDocTemplate == this) pDoc->m_pDocTemplate = nullptr;
}

CDocument* CDocTemplate::CreateNewDocument() {
    if (m_pDocClass == nullptr) {
        CLog::LogString(0, "CDocTemplate::CreateNewDocument no document class");
        return nullptr;
    }
    CObject* o = m_pDocClass->CreateObject();
    // A registered class may still not be a document. The object is then deleted, and when
    // CreateObject gave null the delete does nothing.
    auto* doc = o ? DYNAMIC_DOWNCAST(CDocument, o) : nullptr;
    if (doc == nullptr) {
        CLog::LogString(0, std::string("CDocTemplate::CreateNewDocument cannot create ") + m_pDocClass->m_lpszClassName);
        delete o;
        return nullptr;
    }
    // A virtual call, so the derived template already lists the document before it has a frame.
    AddDocument(doc);
    return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther) {
    // Tells the frame which document and view class to use, so that LoadFrame can create the view
    // inside it.
    CCreateContext context;
    context.m_pCurrentFrame = pOther;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    if (m_pFrameClass == nullptr) {
        CLog::LogString(0, "CDocTemplate::CreateNewFrame no frame class");
        return nullptr;
    }
    CObject* o = m_pFrameClass->CreateObject();
    auto* frame = o ? DYNAMIC_DOWNCAST(CFrameWnd, o) : nullptr;
    if (frame == nullptr) {
        CLog::LogString(0, std::string("CDocTemplate::CreateNewFrame cannot create ") + m_pFrameClass->m_lpszClassName);
        delete o;
        return nullptr;
    }
    // A frame that fails deletes itself (PostNcDestroy) when it got a window;
    // one that never got one is deleted here.
    if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) {
        CLog::LogString(0, "CDocTemplate::CreateNewFrame LoadFrame failed");
        return nullptr;
    }
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible) {
    if (pFrame) pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

void CDocTemplate::SetDefaultTitle(CDocument* pDocument) {
    std::string title;
    // Both a missing and an empty name part fall back to "Untitled".
    if (!GetDocString(title, docName) || title.empty()) title = "Untitled";
    pDocument->SetTitle(title.c_str());
}

void CDocTemplate::CloseAllDocuments(BOOL) {
    POSITION pos = GetFirstDocPosition();
    // Closing can take a document out of the list, and positions are indexes. With A, B and C,
    // removing A would make position 2 mean C and skip B, so the documents are gathered first.
    std::vector<CDocument*> docs;
    while (pos) docs.push_back(GetNextDoc(pos));
    for (CDocument* d : docs) d->OnCloseDocument();
}

BOOL CDocTemplate::SaveAllModified() {
    POSITION pos = GetFirstDocPosition();
    while (pos) {
        CDocument* d = GetNextDoc(pos);
        // A document that refuses ends the walk, so the rest are not asked.
        if (d && !d->SaveModified()) return FALSE;
    }
    return TRUE;
}

// ---------------------------------------------------------------- multiple documents

CMultiDocTemplate::~CMultiDocTemplate() {
    // The template does not own its documents; it only clears their pointers to it.
    for (CDocument* d : m_docList) d->m_pDocTemplate = nullptr;
}

POSITION CMultiDocTemplate::GetFirstDocPosition() const {
    // Index plus one, as null marks the end of the walk.
    return m_docList.empty() ? nullptr : reinterpret_cast<POSITION>(std::uintptr_t{1});
}

CDocument* CMultiDocTemplate::GetNextDoc(POSITION& rPos) const {
    const auto i = reinterpret_cast<std::uintptr_t>(rPos);
    // A position past the end, for instance after the list has shrunk, ends the walk with null.
    if (i == 0 || i > m_docList.size()) {
        rPos = nullptr;
        return nullptr;
    }
    rPos = i < m_docList.size() ? reinterpret_cast<POSITION>(i + 1) : nullptr;
    return m_docList[i - 1];
}

void CMultiDocTemplate::AddDocument(CDocument* pDoc) {
    if (pDoc == nullptr) return;
    CDocTemplate::AddDocument(pDoc);
    // Adding the same document again keeps one entry; with two, CloseAllDocuments would close it
    // twice.
    if (std::find(m_docList.begin(), m_docList.end(), pDoc) == m_docList.end()) m_docList.push_back(pDoc);
}

void CMultiDocTemplate::RemoveDocument(CDocument* pDoc) {
    CDocTemplate::RemoveDocument(pDoc);
    m_docList.erase(std::remove(m_docList.begin(), m_docList.end(), pDoc), m_docList.end());
}

void CMultiDocTemplate::SetDefaultTitle(CDocument* pDocument) {
    std::string name;
    if (!GetDocString(name, docName) || name.empty()) name = "Untitled";
    // With the name "Text" the titles run "Text1", "Text2" and so on. The number is used up before
    // OnNewDocument runs and is not given back on failure or close.
    pDocument->SetTitle((name + std::to_string(++m_nUntitledCount)).c_str());
}

CDocument* CMultiDocTemplate::OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible) {
    CDocument* doc = CreateNewDocument();
    if (doc == nullptr) return nullptr;
    const BOOL autoDelete = doc->m_bAutoDelete;
    doc->m_bAutoDelete = FALSE;  // a failed frame must not take the document with it
    CFrameWnd* frame = CreateNewFrame(doc, nullptr);
    // Restored before the document is filled: the failure branches below destroy only the frame
    // and do not delete the document themselves.
    doc->m_bAutoDelete = autoDelete;
    if (frame == nullptr) {
        // No frame holds the document here, and auto-delete was off, so it must be deleted by
        // hand.
        delete doc;
        return nullptr;
    }
    if (lpszPathName == nullptr) {
        SetDefaultTitle(doc);
        if (!doc->OnNewDocument()) {
            CLog::LogString(0, "CMultiDocTemplate::OpenDocumentFile OnNewDocument failed");
            frame->DestroyWindow();
            return nullptr;
        }
    } else if (!doc->OnOpenDocument(lpszPathName)) {
        CLog::LogString(0, "CMultiDocTemplate::OpenDocumentFile OnOpenDocument failed");
        frame->DestroyWindow();
        return nullptr;
    }
    // Comes last so that the views first update from a filled document and a failed open never
    // shows its frame.
    InitialUpdateFrame(frame, doc, bMakeVisible);
    return doc;
}

// ---------------------------------------------------------------- single document

CSingleDocTemplate::~CSingleDocTemplate() {
    if (m_pOnlyDoc) m_pOnlyDoc->m_pDocTemplate = nullptr;
}

POSITION CSingleDocTemplate::GetFirstDocPosition() const {
    return m_pOnlyDoc ? reinterpret_cast<POSITION>(std::uintptr_t{1}) : nullptr;
}

CDocument* CSingleDocTemplate::GetNextDoc(POSITION& rPos) const {
    CDocument* d = rPos ? m_pOnlyDoc : nullptr;
    // One step ends the walk, since there is at most one document.
    rPos = nullptr;
    return d;
}

void CSingleDocTemplate::AddDocument(CDocument* pDoc) {
    if (pDoc == nullptr) return;
    // Refused before the base call, so the extra document gets no back pointer. OpenDocumentFile
    // creates a document only while m_pOnlyDoc is null.
    if (m_pOnlyDoc != nullptr && m_pOnlyDoc != pDoc) {
        CLog::LogString(0, "CSingleDocTemplate::AddDocument the template already has its document");
        return;
    }
    CDocTemplate::AddDocument(pDoc);
    m_pOnlyDoc = pDoc;
}

void CSingleDocTemplate::RemoveDocument(CDocument* pDoc) {
    CDocTemplate::RemoveDocument(pDoc);
    // Once the slot is empty, the next open creates a document and frame again.
    if (m_pOnlyDoc == pDoc) m_pOnlyDoc = nullptr;
}

CDocument* CSingleDocTemplate::OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible) {
    CDocument* doc = m_pOnlyDoc;
    CFrameWnd* frame = nullptr;
    bool created = false;
    if (doc != nullptr) {
        // Reuse replaces the contents, so the user may save first; a refusal leaves the current
        // document as it was.
        if (!doc->SaveModified()) return nullptr;
        POSITION pos = doc->GetFirstViewPosition();
        if (CView* v = doc->GetNextView(pos)) frame = v->GetParentFrame();
    } else {
        doc = CreateNewDocument();
        if (doc == nullptr) return nullptr;
        created = true;
        const BOOL autoDelete = doc->m_bAutoDelete;
        // Off only while the frame is made, so that a failing frame leaves the document for the
        // delete below.
        doc->m_bAutoDelete = FALSE;
        frame = CreateNewFrame(doc, nullptr);
        doc->m_bAutoDelete = autoDelete;
        if (frame == nullptr) {
            delete doc;
            return nullptr;
        }
    }
    if (lpszPathName == nullptr) {
        SetDefaultTitle(doc);
        if (!doc->OnNewDocument()) {
            CLog::LogString(0, "CSingleDocTemplate::OpenDocumentFile OnNewDocument failed");
            // Only a frame made by this call is destroyed; a reused window stays open after a
            // failure.
            if (created && frame) frame->DestroyWindow();
            return nullptr;
        }
    } else if (!doc->OnOpenDocument(lpszPathName)) {
        CLog::LogString(0, "CSingleDocTemplate::OpenDocumentFile OnOpenDocument failed");
        if (created && frame) frame->DestroyWindow();
        return nullptr;
    }
    if (created) {
        // Set before the first update, so code running in it can already find the main window. A
        // main window chosen earlier is kept.
        if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == nullptr) app->m_pMainWnd = frame;
        InitialUpdateFrame(frame, doc, bMakeVisible);
    } else {
        // The reused views are already set up and only need to redraw; a null sender leaves none
        // of them out.
        doc->UpdateAllViews(nullptr);
    }
    return doc;
}
