#pragma once
// The application's document templates, in the order they were added. The
// application object forwards its template calls here.
#include "DocTemplate.h"

#include <functional>
#include <string>
#include <vector>

class CWnd;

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
    // The new-document command. With one template, a new document from it; with
    // several, the "新建" chooser lists their file-new names (doc string part 2; a
    // template without one is not offered) and the chosen template makes it. Null
    // when there is no template, the chooser was cancelled or creation failed.
    CDocument* OnFileNew();
    // The chooser alone: the template picked, null on cancel or no pick.
    CDocTemplate* ChooseNewTemplate(CWnd* pParent);
    // The open command: the file-open dialog ("打开") over GetFileFilter(), then
    // OpenDocumentFile. Null when cancelled or the open failed.
    CDocument* OnFileOpen();
    // Opens a file: a document already open on the same file only has its view
    // activated; otherwise the template whose filter extension the file has (else
    // the first) opens it in a new window. A file that cannot be read, or a document
    // that fails to open, shows a message box, leaves no window and answers null.
    CDocument* OpenDocumentFile(LPCTSTR lpszFileName);
    // "filter name|*.ext|" for every template with both parts (once each), then
    // "所有文件 (*.*)|*.*||".
    std::string GetFileFilter() const;
    // The template whose filter extension (".txt", "*.txt", a ';' list; ASCII
    // case ignored) the file has, or null.
    CDocTemplate* FindTemplateForFile(const std::string& path) const;
    // When set, the open command asks the hook for the file instead of showing the
    // dialog (programs run without a user, tests): TRUE with the chosen path.
    using FilePromptHook = std::function<BOOL(const std::string& filter, std::string& path)>;
    void SetFilePromptHook(FilePromptHook hook) { m_promptHook = std::move(hook); }
    void CloseAllDocuments(BOOL bEndSession);
    BOOL SaveAllModified();
    // Deletes every template (at the end of the application).
    void RemoveAll();

private:
    std::vector<CDocTemplate*> m_templateList;
    FilePromptHook m_promptHook;
};

// The process's one document manager.
CDocManager* AfxGetDocManager();
