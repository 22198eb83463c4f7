// COrvekApp: the small services the views, dialogs and workers call.
#include "OrvekApp.h"

#include "AboutDlg.h"
#include "ChildFrame.h"
#include "DocTemplate.h"
#include "Document_View.h"
#include "FileDialog.h"
#include "FrameWnd.h"
#include "GbkText.h"
#include "HttpClient.h"
#include "JsonReply.h"
#include "Log.h"
#include "MapPageConfig.h"
#include "Paths.h"
#include "ProfileFile.h"
#include "RuntimeClassRegistry.h"
#include "View.h"
#include "ViewManager.h"

#include <json/json.h>

#include <memory>

namespace {

// The window tab bar's id on the main frame.
constexpr UINT ID_TAB_BAR = 32771;

// The first member of that name anywhere in the reply, depth first.
const Json::Value* FindKey(const Json::Value& node, const char* key) {
    // An object's own member wins over one nested deeper: {"a":{"k":1},"k":2} searched for "k"
    // gives 2. The pointer returned points into the tree passed in, so it is good only while that
    // tree lives.
    if (node.isObject()) {
        if (node.isMember(key)) return &node[key];
        for (const auto& name : node.getMemberNames()) {
            if (const Json::Value* v = FindKey(node[name], key)) return v;
        }
    } else if (node.isArray()) {
        for (const auto& item : node) {
            if (const Json::Value* v = FindKey(item, key)) return v;
        }
    }
    return nullptr;
}

// The output is written only for a string value; a missing key, a number or an empty array leaves
// it as it was. Text comes out in GBK, as the rest of the program holds it.
bool TextOf(const Json::Value* v, std::string& out) {
    if (!v || !v->isString()) return false;
    out = gbk::FromUtf8(v->asString());
    return true;
}

}  // namespace

BEGIN_MESSAGE_MAP(COrvekApp, CWinApp)
    ON_COMMAND(57600, CWinApp::OnFileNew)
    ON_COMMAND(57601, CWinApp::OnFileOpen)
    ON_COMMAND(57606, CWinApp::OnFilePrintSetup)
    ON_COMMAND(57664, OnAppAbout)
END_MESSAGE_MAP()

void COrvekApp::SetMapabcConfig(std::unique_ptr<CMapPageConfig> config) { m_pMapabcConfig = std::move(config); }

// An installed map page configuration takes precedence: when it cannot build the URL the result is
// empty, with no fall back to m_strGisServerUrl.
std::string COrvekApp::GetRegeoUrl(const std::string& location) const {
    if (m_pMapabcConfig) {
        std::string url;
        return m_pMapabcConfig->GetRegeoUrl(&url, location) ? url : std::string();
    }
    if (m_strGisServerUrl.empty()) return {};
    // A base URL that already has a query is extended with "&location=", one without a '?' gets
    // "?location=".
    const char joiner = m_strGisServerUrl.find('?') == std::string::npos ? '?' : '&';
    return m_strGisServerUrl + joiner + "location=" + location;
}

void COrvekApp::ParseRegeoReply(const std::string& utf8Json, std::string& province, std::string& address,
                                std::string& crossroad) {
    // Only the address service's JSON carries the key; the platform server's search
    // service answers a document of its own (XML) that holds no address to take,
    // which is no failure to be logged at every lookup.
    if (utf8Json.find("formatted_address") == std::string::npos) return;
    ReadJsonReply(utf8Json, "COrvekApp::GetAddress", [&](const Json::Value& root) {
        // The text search above also matches inside a value, so the key itself is looked for
        // before any output is touched.
        if (!FindKey(root, "formatted_address")) return false;
        TextOf(FindKey(root, "formatted_address"), address);
        TextOf(FindKey(root, "province"), province);
        std::string first, second;
        // A crossing needs both road names: "A" and "B" give "A—B", while a reply with just one of
        // them leaves crossroad unchanged.
        if (TextOf(FindKey(root, "first_name"), first) && TextOf(FindKey(root, "second_name"), second)) {
            crossroad = first + "—" + second;
        }
        return true;
    });
}

// The results arrive through the reference arguments; the returned string is empty on every path.
// With no URL, no fetcher or no usable reply the arguments keep the caller's values, so clear them
// first if old text must not remain.
std::string COrvekApp::GetAddress(double x, double y, std::string& province, std::string& address,
                                  std::string& crossroad, std::string&) {
    // x goes first, with six decimals: 116.4 and 39.9 become "116.400000,39.900000".
    const std::string url = GetRegeoUrl(StrFormat("%f,%f", x, y));
    if (url.empty()) return {};
    const std::string reply = m_fnFetchRegeo ? m_fnFetchRegeo(url) : std::string();
    if (reply.size() > 1) ParseRegeoReply(reply, province, address, crossroad);
    return {};
}

// Converts in place; a pair other than GBK and UTF-8 leaves the text unchanged.
void COrvekApp::ConvertCodePage(std::string& text, UINT sourceCodePage, UINT targetCodePage) {
    if (sourceCodePage == targetCodePage) return;
    if (sourceCodePage == 65001 && targetCodePage == 936) text = gbk::FromUtf8(text);
    else if (sourceCodePage == 936 && targetCodePage == 65001) text = gbk::ToUtf8(text);
}

// Searches the frames of the tab bar for an exact window title. Either output pointer may be null,
// and both are written only on a match. Before the main window exists the casts give null and the
// answer is FALSE.
BOOL COrvekApp::IsOpenView(const std::string& title, CView** ppView, CFrameWnd** ppFrame) {
    auto* main = dynamic_cast<CFrameWnd*>(m_pMainWnd);
    auto* tabs = main ? dynamic_cast<CViewManager*>(main->GetControlBar(ID_TAB_BAR)) : nullptr;
    if (!tabs) return FALSE;
    for (int i = 0; i < tabs->GetWindowNum(); ++i) {
        auto* frame = dynamic_cast<CFrameWnd*>(tabs->GetTabFrame(i));
        if (!frame || !frame->GetSafeHwnd()) continue;
        if (frame->GetWindowText() == title) {
            if (ppFrame) *ppFrame = frame;
            if (ppView) *ppView = frame->GetActiveView();
            return TRUE;
        }
    }
    return FALSE;
}

BOOL COrvekApp::OpenTrackGridView(const std::string& title) {
    if (IsOpenView(title, nullptr, nullptr)) {
        CLog::LogString(0, "COrvekApp::OpenTrackGridView IsOpenView Failed");
        return FALSE;
    }
    auto* main = dynamic_cast<CFrameWnd*>(m_pMainWnd);
    CCreateContext context;
    // The view class is looked up by its registered name; if it is not registered, the function
    // ends before a document or frame is allocated.
    context.m_pNewViewClass = AfxFindRuntimeClass("CTGView");
    context.m_pNewDocTemplate = m_pLastTemplate;
    context.m_pLastView = main ? main->GetActiveView() : nullptr;
    context.m_pCurrentFrame = main ? main->GetActiveFrame() : nullptr;
    if (!main || !context.m_pNewViewClass) {
        CLog::LogString(0, "COrvekApp::OpenTrackGridView LoadFrame Failed");
        return FALSE;
    }
    auto* doc = new CDocument_View(title);
    context.m_pCurrentDoc = doc;
    auto* frame = new CChildFrame;
    if (!frame->LoadFrame(129, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, main, &context)) {
        CLog::LogString(0, "COrvekApp::OpenTrackGridView LoadFrame Failed");
        delete doc;
        return FALSE;
    }
    frame->InitialUpdateFrame(doc, TRUE);
    return TRUE;
}

BOOL COrvekApp::BrowseForFolder(std::string* pPath, const std::string& initialPath, BOOL) {
    if (!pPath) return FALSE;
    std::string initial = initialPath;
    // One trailing separator is cut from the starting folder, while the result handed back ends in
    // one, so a file name can be appended directly.
    if (!initial.empty() && (initial.back() == '\\' || initial.back() == '/')) initial.pop_back();
    std::string folder;
    // The leading :: is needed: without it the name would find this member instead of the global
    // function.
    if (!::BrowseForFolder(nullptr, "保存文件到:", initial.c_str(), folder)) return FALSE;
    // A pick that gives no path is no folder to save to.
    if (folder.empty()) return FALSE;
    if (folder.back() != '/' && folder.back() != '\\') folder += '/';
    *pPath = folder;
    return TRUE;
}

BOOL COrvekApp::CheckHistoryHours(int hours) {
    // The limit itself is allowed: with a maximum of 24, 24 passes and 25 brings up the message.
    if (m_nMaxHistoryHours >= hours) return TRUE;
    AfxMessageBox(StrFormat("历史数据回放时间不能超过%d小时，请重新设置后再试!", m_nMaxHistoryHours).c_str());
    return FALSE;
}

std::string COrvekApp::GetAppDir() {
    if (m_strAppPath.empty() || m_strAppPath.back() != '\\') m_strAppPath += '\\';
    return m_strAppPath;
}

void COrvekApp::AppendMapPage(std::string& path) {
    if (path.empty() || path.back() != '\\') path += '\\';
    path += m_strMapPage;
}

BOOL COrvekApp::EnsureFolder(const std::string& path) {
    // Drive, folder and name without the extension: "a\b.c" makes the folder "a\b".
    std::string folder = path;
    std::size_t slash = folder.find_last_of("\\/");
    std::size_t dot = folder.rfind('.');
    // Only a dot after the last separator starts an extension: "a.b\c" is kept whole.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) folder.erase(dot);
    if (folder.empty()) return FALSE;
    return CreateFolderPath(folder);
}

BOOL COrvekApp::CreateFolderPath(const std::string& folder) {
    if (folder.empty()) return FALSE;
    if (paths::FolderExists(paths::MapWindowsPath(folder))) return TRUE;
    std::size_t slash = folder.find_last_of("\\/");
    // The recursion ends at a first part without a separator, such as "C:", which is taken as
    // present.
    if (slash == std::string::npos) return TRUE;
    // Parents come first: "a\b\c" handles "a\b" before itself. A separator at position 0, as in
    // "/a", has no parent to make.
    if (slash > 0 && !CreateFolderPath(folder.substr(0, slash))) return FALSE;
    paths::CreateFolders(paths::MapWindowsPath(folder));
    // Success is judged by looking for the folder afterwards, so one created meanwhile by another
    // program counts too.
    return paths::FolderExists(paths::MapWindowsPath(folder)) ? TRUE : FALSE;
}

void COrvekApp::OnAppAbout() {
    CAboutDlg dlg;
    dlg.m_strTitle = m_strTitleName.empty() ? "GPS|GSM|GIS 实时监控业务管理系统" : m_strTitleName;
    dlg.m_strTips = GetPrivateProfileStdString("Title", "Tips", "", GetConfigPath());
    if (dlg.m_strTips.empty()) dlg.m_strTips = "本软件受著作权法保护，仅供授权用户在监控调度业务中使用。";
    // InitInstance fills this text before the login; major 8 and minor 0 read "v8.00".
    dlg.m_strVersion = g_strVersionText;
    dlg.m_strRoadVersion = g_strRoadVersionText;
    dlg.DoModal();
}
