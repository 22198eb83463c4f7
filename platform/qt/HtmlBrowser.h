#pragma once
// The page of a CHtmlView, made by the web module (libplatform_webengine.so) that
// the view loads with its first page. The programs link only CHtmlView's front, so
// the loader maps and relocates the web engine's libraries (well over 100 MB) only
// in a process that opens a page, not at every start. The module takes the layer's
// symbols from the program that loads it, as the controls do.
//
// Included by HtmlView.cpp and the module only; no web engine header here.
#include "OleVariant.h"
#include "WinMessages.h"

#include <string>
#include <vector>

class CHtmlView;
class CWnd;
class QWidget;

class CHtmlBrowser {
public:
    virtual ~CHtmlBrowser() = default;

    virtual CWnd* GetDocumentWindow() = 0;
    virtual void ShowBrowser(bool show) = 0;
    virtual void Navigate(const std::string& url, const std::string& headers, const std::string& post) = 0;
    enum class Command { Refresh, Stop, Back, Forward };
    virtual void Do(Command command) = 0;
    virtual std::string GetLocationURL() const = 0;
    virtual std::string GetLocationName() const = 0;
    virtual bool GetBusy() const = 0;
    virtual BOOL CallPageFunction(LPCTSTR lpszFunction, const std::vector<CVariant>& args, std::string* pResult,
                                  int nTimeoutMs) = 0;
    virtual BOOL ExecScript(LPCTSTR lpszScript) = 0;
    virtual void SetAlertCaption(LPCTSTR lpszCaption) = 0;
};

// The module's one export: the page of the view, made over the host widget (the
// view's own), shown or hidden from the start. Null when it cannot be made.
#define ORVEK_HTML_BROWSER_FACTORY "OrvekCreateHtmlBrowser"
using PFN_CREATEHTMLBROWSER = CHtmlBrowser* (*)(CHtmlView* view, QWidget* host, bool show);

// The module's file name; it lies in the program folder.
constexpr const char* kHtmlEngineModule = "libplatform_webengine.so";

// The notice over a view that has no page to show, with the reason (GBK); it keeps
// to the host's size. Made by the front, also for the module's own use.
QWidget* ShowHtmlNotice(QWidget* host, const std::string& gbkText);
