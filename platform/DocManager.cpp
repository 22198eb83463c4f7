/*
 * Keeps the application's document templates in one list and carries out the new and open commands
 * over it. A new document comes from the sole template or from a modal chooser. An open takes a
 * path from the dialog or the prompt hook, looks for a document already open on that file, checks
 * that the file can be read, and then picks a template by extension. The template makes the
 * document, frame and view. The list owns its templates, and its order decides which one wins when
 * several match.
 */
#include "DocManager.h"

#include "CtrlStyles.h"
#include "Dialog.h"
#include "FileDialog.h"
#include "FrameWnd.h"
#include "GbkText.h"
#include "ListBox.h"
#include "Log.h"
#include "Paths.h"
#include "ResourceData.h"
#include "WinApp.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

// The type chooser of the new command. Its template is the layer's own; a
// program's resource data may give one of its own under the id.
constexpr UINT IDD_NEW_TYPE = 0x7801;
// Must match the ListBox id in the template below, and in a program's own template too, since
// List() finds the box by it.
constexpr UINT IDC_TYPE_LIST = 100;
// UTF-8, as resource scripts are read.
const char8_t kNewTypeTemplate[] = u8R"rc(
30721 DIALOG 0, 0, 170, 90
STYLE 0x80C800C0
CAPTION "新建"
FONT 9, "宋体"
BEGIN
    CONTROL "", 100, "ListBox", 0x50A10003, 7, 7, 100, 76
    CONTROL "确定", 1, "Button", 0x50010001, 113, 7, 50, 14
    CONTROL "取消", 2, "Button", 0x50010000, 113, 25, 50, 14
END
)rc";

// Lists the templates that have a file-new name and leaves the picked one in m_pChosen for the
// caller to read after DoModal.
class CNewTypeDlg : public CDialog {
public:
    CNewTypeDlg(CWnd* pParent, const std::vector<CDocTemplate*>& templates)
        : CDialog(IDD_NEW_TYPE, pParent), m_templates(templates) {}
    // Stays null when OK comes with nothing selected; ChooseNewTemplate then matches no template
    // and answers null.
    CDocTemplate* m_pChosen = nullptr;

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        auto* list = List();
        if (list == nullptr) return TRUE;
        for (std::size_t i = 0; i < m_templates.size(); ++i) {
            std::string name;
            if (!m_templates[i]->GetDocString(name, CDocTemplate::fileNewName) || name.empty()) continue;
            const int at = list->AddString(name.c_str());
            // The row carries its template index because the two can differ: if only templates 0
            // and 2 have names, the list has two rows.
            if (at >= 0) list->SetItemData(at, i);
        }
        // Preselects a row so that OK at once gives a pick.
        if (list->GetCount() > 0) list->SetCurSel(0);
        list->SetFocus();
        // FALSE tells the dialog that the focus is already set; TRUE would let it move the focus
        // to its default control.
        return FALSE;
    }
    void OnOK() override {
        auto* list = List();
        const int at = list != nullptr ? list->GetCurSel() : -1;
        if (at >= 0) {
            const std::uintptr_t i = list->GetItemData(at);
            // The bound also rejects a negative error answer, which turns into a huge unsigned
            // index.
            if (i < m_templates.size()) m_pChosen = m_templates[i];
        }
        EndDialog(IDOK);
    }
    // A double click on a row counts as selecting it and pressing OK.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (LOWORD(wParam) == IDC_TYPE_LIST && HIWORD(wParam) == LBN_DBLCLK) {
            OnOK();
            return TRUE;
        }
        return CDialog::OnCommand(wParam, lParam);
    }

private:
    CListBox* List() { return dynamic_cast<CListBox*>(GetDlgItem(IDC_TYPE_LIST)); }
    // A copy, so the indexes stored in the rows keep their meaning if the manager's list changes
    // while the dialog is open.
    std::vector<CDocTemplate*> m_templates;
};

// The extensions of a doc string's filter part, each as ".ext", lower case.
std::vector<std::string> FilterExtensions(const std::string& filterExt) {
    std::vector<std::string> out;
    // For example "*.TXT; *.log;*.*" gives ".txt" and ".log". The last part shrinks to ".*" and is
    // dropped, so a catch-all pattern claims no files for its template.
    for (std::string e : gbk::Split(filterExt, ';')) {
        while (!e.empty() && (e.front() == ' ' || e.front() == '*')) e.erase(0, 1);
        while (!e.empty() && e.back() == ' ') e.pop_back();
        if (e.empty() || e == "." || e == ".*") continue;
        // A bare "doc" is accepted and becomes ".doc".
        if (e.front() != '.') e.insert(0, 1, '.');
        out.push_back(gbk::ToLower(e));
    }
    return out;
}

std::string ExtensionOf(const std::string& gbkPath) {
    // Mapped first: a GBK character's trail byte may be a backslash.
    const std::string path = paths::MapWindowsPath(gbkPath);
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: in "dir.v2/readme" the dot is at 3 and the
    // slash at 6, so there is no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return gbk::ToLower(path.substr(dot));
}

// The same file however it was named (relative, "..", links): compared whole.
std::filesystem::path SameFileKey(const std::string& gbkPath) {
    std::error_code ec;
    // The weak form also accepts a path whose last parts do not exist, which a document's stored
    // path may be by now.
    std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(paths::ToFsPath(gbkPath), ec), ec);
    // When resolving fails, only the text is normalised: "a/../b.txt" becomes "b.txt", with links
    // unresolved.
    return ec ? paths::ToFsPath(gbkPath).lexically_normal() : p;
}

// Activates the frame of the document's first view, then the frame around it if there is one. A
// document without a view or frame is left alone.
void ActivateDocument(CDocument* doc) {
    POSITION pos = doc->GetFirstViewPosition();
    CView* view = doc->GetNextView(pos);
    CFrameWnd* frame = view != nullptr ? view->GetParentFrame() : nullptr;
    if (frame == nullptr) return;
    frame->ActivateFrame();
    if (CFrameWnd* top = frame->GetParentFrame()) top->ActivateFrame();
}

}  // namespace

CDocManager::~CDocManager() { RemoveAll(); }

void CDocManager::AddDocTemplate(CDocTemplate* pTemplate) {
    // Add a template only once, since RemoveAll deletes each entry.
    if (pTemplate) m_templateList.push_back(pTemplate);
}

POSITION CDocManager::GetFirstDocTemplatePosition() const {
    // A position is the index plus one, because null has to mean the end.
    return m_templateList.empty() ? nullptr : reinterpret_cast<POSITION>(std::uintptr_t{1});
}

CDocTemplate* CDocManager::GetNextDocTemplate(POSITION& pos) const {
    const auto i = reinterpret_cast<std::uintptr_t>(pos);
    if (i == 0 || i > m_templateList.size()) {
        pos = nullptr;
        return nullptr;
    }
    // With three templates, position 1 gives the first and moves to 2, and position 3 gives the
    // last and becomes null. Positions are plain indexes, so changing the list during a walk
    // shifts what they refer to.
    pos = i < m_templateList.size() ? reinterpret_cast<POSITION>(i + 1) : nullptr;
    return m_templateList[i - 1];
}

CDocTemplate* CDocManager::FindDocTemplate(const CObject* pPrototype) const {
    if (pPrototype == nullptr) return nullptr;
    for (CDocTemplate* t : m_templateList) {
        // Compares view classes only, so a document or frame passed here finds nothing. Templates
        // without a view class are passed over.
        if (t->m_pViewClass && pPrototype->IsKindOf(t->m_pViewClass)) return t;
    }
    return nullptr;
}

CDocument* CDocManager::OnFileNew() {
    if (m_templateList.empty()) {
        CLog::LogString(0, "CDocManager::OnFileNew no document template");
        return nullptr;
    }
    CDocTemplate* chosen = m_templateList.front();
    // Counts templates, not file-new names: two templates with one name between them still bring
    // up the chooser.
    if (m_templateList.size() > 1) {
        chosen = ChooseNewTemplate(AfxGetMainWnd());
        if (chosen == nullptr) return nullptr;
    }
    return chosen->OpenDocumentFile(nullptr);
}

CDocTemplate* CDocManager::ChooseNewTemplate(CWnd* pParent) {
    CResourceData& res = CResourceData::Get();
    // The built-in text is loaded only when nothing is found under the id, so a program's own
    // dialog takes precedence. The cast is needed because u8 literals are char8_t in C++20.
    if (res.FindDialog(IDD_NEW_TYPE) == nullptr &&
        !res.LoadText(reinterpret_cast<const char*>(kNewTypeTemplate), "CDocManager")) {
        CLog::LogString(0, "CDocManager::ChooseNewTemplate no dialog template");
        return nullptr;
    }
    CNewTypeDlg dlg(pParent, m_templateList);
    if (dlg.DoModal() != IDOK) return nullptr;
    // The chooser is modal, but a template may still have gone meanwhile.
    for (CDocTemplate* t : m_templateList)
        if (t == dlg.m_pChosen) return t;
    return nullptr;
}

std::string CDocManager::GetFileFilter() const {
    std::string filter;
    std::vector<std::string> seen;
    for (const CDocTemplate* t : m_templateList) {
        std::string name, ext;
        if (!t->GetDocString(name, CDocTemplate::filterName) || name.empty()) continue;
        if (!t->GetDocString(ext, CDocTemplate::filterExt)) continue;
        std::string patterns;
        // The name "Text" with ".txt;.log" becomes "Text|*.txt;*.log|".
        for (const std::string& e : FilterExtensions(ext)) patterns += (patterns.empty() ? "*" : ";*") + e;
        if (patterns.empty()) continue;
        std::string entry = name + "|" + patterns + "|";
        // Only an equal name and pattern list counts as a duplicate; the same patterns under
        // another name stay.
        bool dup = false;
        for (const std::string& s : seen) dup = dup || s == entry;
        if (dup) continue;
        seen.push_back(entry);
        filter += entry;
    }
    return filter + "所有文件 (*.*)|*.*||";
}

CDocTemplate* CDocManager::FindTemplateForFile(const std::string& path) const {
    const std::string ext = ExtensionOf(path);
    if (ext.empty()) return nullptr;
    for (CDocTemplate* t : m_templateList) {
        std::string filterExt;
        if (!t->GetDocString(filterExt, CDocTemplate::filterExt)) continue;
        for (const std::string& e : FilterExtensions(filterExt))
            if (e == ext) return t;
    }
    return nullptr;
}

CDocument* CDocManager::OnFileOpen() {
    if (m_templateList.empty()) {
        CLog::LogString(0, "CDocManager::OnFileOpen no document template");
        return nullptr;
    }
    const std::string filter = GetFileFilter();
    std::string path;
    // The hook gets the same filter text as the dialog would. FALSE or an empty path from it
    // counts as cancel.
    if (m_promptHook) {
        if (!m_promptHook(filter, path)) return nullptr;
    } else {
        CFileDialog dlg(TRUE, nullptr, nullptr, 0, filter.c_str(), AfxGetMainWnd());
        dlg.m_strTitle = "打开";
        if (dlg.DoModal() != IDOK) return nullptr;
        path = dlg.GetPathName();
    }
    if (path.empty()) return nullptr;
    return OpenDocumentFile(path.c_str());
}

CDocument* CDocManager::OpenDocumentFile(LPCTSTR lpszFileName) {
    const std::string path = lpszFileName ? lpszFileName : "";
    if (path.empty() || m_templateList.empty()) {
        CLog::LogString(0, "CDocManager::OpenDocumentFile no file or no document template");
        return nullptr;
    }
    const std::filesystem::path key = SameFileKey(path);
    // Searches every template, not just the one matching the extension, because the file may have
    // been opened through the fallback template.
    for (CDocTemplate* t : m_templateList) {
        POSITION pos = t->GetFirstDocPosition();
        while (pos) {
            CDocument* doc = t->GetNextDoc(pos);
            // Untitled documents have no path and cannot match. The position has already moved on,
            // so continue goes to the next document.
            if (doc == nullptr || doc->GetPathName().empty() || SameFileKey(doc->GetPathName()) != key) continue;
            ActivateDocument(doc);
            return doc;
        }
    }
    // The documents do not read the file themselves on every class, so an
    // unreadable one is refused here rather than opened empty under its name.
    std::error_code ec;
    const std::filesystem::path fsPath = paths::ToFsPath(path);
    std::ifstream probe(fsPath, std::ios::binary);
    // Opening a directory as a stream succeeds on some platforms, so it is tested separately.
    if (!probe || std::filesystem::is_directory(fsPath, ec)) {
        CLog::LogString(0, "CDocManager::OpenDocumentFile cannot read " + path);
        AfxMessageBox(("无法打开文件“" + path + "”。").c_str(), MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    // Released before the document opens the file, so the probe holds no handle meanwhile.
    probe.close();
    CDocTemplate* t = FindTemplateForFile(path);
    if (t == nullptr) t = m_templateList.front();
    CDocument* doc = t->OpenDocumentFile(path.c_str());
    if (doc == nullptr) {
        CLog::LogString(0, "CDocManager::OpenDocumentFile the document failed to open " + path);
        AfxMessageBox(("打开文档“" + path + "”失败。").c_str(), MB_OK | MB_ICONEXCLAMATION);
    }
    return doc;
}

void CDocManager::CloseAllDocuments(BOOL bEndSession) {
    for (CDocTemplate* t : m_templateList) t->CloseAllDocuments(bEndSession);
}

BOOL CDocManager::SaveAllModified() {
    for (CDocTemplate* t : m_templateList) {
        // Stops at the first refusal; documents saved before it stay saved and later templates are
        // not asked.
        if (!t->SaveAllModified()) return FALSE;
    }
    return TRUE;
}

void CDocManager::RemoveAll() {
    // Documents still open are not deleted here; the template destructors clear their back
    // pointers.
    for (CDocTemplate* t : m_templateList) delete t;
    // Emptying the list lets the destructor call this again without deleting twice.
    m_templateList.clear();
}

CDocManager* AfxGetDocManager() {
    // Built on first use and destroyed at process exit, where its destructor removes the templates
    // still listed.
    static CDocManager manager;
    return &manager;
}
