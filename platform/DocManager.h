#pragma once
// The application's document templates, in the order they were added. The
// application object forwards its template calls here.
#include "DocTemplate.h"

#include <vector>

class CDocManager {
public:
    CDocManager() = default;
    ~CDocManager();
    CDocManager(const CDocManager&) = delete;
    CDocManager& operator=(const CDocManager&) = delete;

    // Takes ownership of the template.
    void AddDocTemplate(CDocTemplate* pTemplate);
    POSITION GetFirstDocTemplatePosition() const;
    CDocTemplate* GetNextDocTemplate(POSITION& pos) const;
    const std::vector<CDocTemplate*>& GetTemplates() const { return m_templateList; }
    // The first template whose view class the object is a kind of, or null.
    CDocTemplate* FindDocTemplate(const CObject* pPrototype) const;
    // With exactly one template: a new document from it; with none or more, null
    // (there is no type chooser).
    CDocument* OnFileNew();
    void CloseAllDocuments(BOOL bEndSession);
    BOOL SaveAllModified();
    // Deletes every template (at the end of the application).
    void RemoveAll();

private:
    std::vector<CDocTemplate*> m_templateList;
};

// The process's one document manager.
CDocManager* AfxGetDocManager();
