#pragma once
// A document: the data one or more views show. Views register themselves when
// they are created and leave when they are destroyed; a document that loses its
// last view closes itself (and deletes itself when m_bAutoDelete).
#include "CmdTarget.h"

#include <string>
#include <vector>

#ifndef AFX_POSITION_DEFINED
#define AFX_POSITION_DEFINED
// A place in one of the framework's lists: null past the end.
struct __POSITION {};
using POSITION = __POSITION*;
#endif

class CView;
class CDocTemplate;
class CFrameWnd;

class CDocument : public CCmdTarget {
    DECLARE_DYNCREATE(CDocument)

public:
    CDocument();
    ~CDocument() override;

    // The title frames show; virtual so that a document can keep its own copy.
    virtual void SetTitle(LPCTSTR lpszTitle);
    const std::string& GetTitle() const { return m_strTitle; }
    virtual void SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU = TRUE);
    const std::string& GetPathName() const { return m_strPathName; }
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

    virtual BOOL IsModified() { return m_bModified; }
    virtual void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }

    // Views.
    POSITION GetFirstViewPosition() const;
    CView* GetNextView(POSITION& rPosition) const;
    const std::vector<CView*>& GetViews() const { return m_viewList; }
    void AddView(CView* pView);
    void RemoveView(CView* pView);
    // OnUpdate on every view but the sender.
    void UpdateAllViews(CView* pSender, LPARAM lHint = 0, CObject* pHint = nullptr);
    virtual void OnChangedViewList();

    // Life.
    virtual BOOL OnNewDocument();
    virtual BOOL OnOpenDocument(LPCTSTR lpszPathName);
    virtual BOOL OnSaveDocument(LPCTSTR lpszPathName);
    // Destroys the frames of all views, then the document when m_bAutoDelete.
    virtual void OnCloseDocument();
    virtual void DeleteContents();
    // Asks whether a modified document may be dropped; the default keeps it
    // (saves to its path when it has one) and answers TRUE.
    virtual BOOL SaveModified();
    virtual BOOL DoFileSave();
    virtual BOOL CanCloseFrame(CFrameWnd* pFrame);
    virtual void PreCloseFrame(CFrameWnd* pFrame);

    // Commands: the document's map, then its template's.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    BOOL m_bAutoDelete = TRUE;
    BOOL m_bEmbedded = FALSE;

protected:
    std::string m_strTitle;
    std::string m_strPathName;
    CDocTemplate* m_pDocTemplate = nullptr;
    std::vector<CView*> m_viewList;
    BOOL m_bModified = FALSE;
    bool m_bClosing = false;

    friend class CDocTemplate;
    friend class CMultiDocTemplate;
    friend class CSingleDocTemplate;
    DECLARE_MESSAGE_MAP()
};
