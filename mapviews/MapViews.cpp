/*
 * Registers the run-time classes of the map views and gives the application what address lookups
 * need: a map page configuration and a fetch function. The configuration writes the request
 * address and FetchAddress carries it out, so one supplies what the other takes. Registration does
 * not need the application object and is done even when the pointer is null.
 */
#include "MapViews.h"

#include "GisView.h"
#include "HistoryView.h"
#include "HtmlLinePlanView.h"
#include "HtmlMapManagerView.h"
#include "HtmlNewsView.h"
#include "HtmlSvrView.h"
#include "HtmlViewEx.h"
#include "HttpClient.h"
#include "Log.h"
#include "MapBarView.h"
#include "MapOnLineView.h"
#include "MapabcConfig.h"
#include "OrvekApp.h"
#include "OrvekView.h"
#include "RuntimeClassRegistry.h"
#include "ShowMapView.h"
#include "VelnorHtmlView.h"
#include "WebGisView.h"

namespace {

// Address lookups run on workers that a closing window waits for: they may take a
// few seconds at most.
std::string FetchAddress(const std::string& url) {
    CHttpClient client;
    client.SetConnectTimeout(3000);
    client.SetSilenceTimeout(4000);
    client.SetTotalTimeout(6000);
    HttpReply reply;
    // A transport failure and a status outside 200 to 299 both end as an empty string, so a caller
    // sees one kind of failure.
    if (!client.Get(url, reply) || reply.status < 200 || reply.status > 299) {
        // The message leaves out the address, which can carry the access key in its query.
        CLog::LogString(0, "COrvekApp::GetAddress request failed");
        return {};
    }
    return reply.body;
}

}  // namespace

void InstallMapViews(COrvekApp* app) {
    AfxRegisterRuntimeClass(RUNTIME_CLASS(CWebGisView));
    AfxRegisterRuntimeClass(RUNTIME_CLASS(CHistoryView));
    AfxRegisterRuntimeClass(RUNTIME_CLASS(COrvekView));
    AfxRegisterRuntimeClass(RUNTIME_CLASS(CMapBarView));
    AfxRegisterRuntimeClass(RUNTIME_CLASS(CMapOnLineView));
    AfxRegisterRuntimeClass(RUNTIME_CLASS(CShowMapView));
    AfxRegisterRuntimeClass(RUNTIME_CLASS(CHtmlNewsView));
    AfxRegisterRuntimeClass(RUNTIME_CLASS(CHtmlViewEx));
    AfxRegisterRuntimeClass(RUNTIME_CLASS(CHtmlSvrView));
    AfxRegisterRuntimeClass(RUNTIME_CLASS(CVelnorHtmlView));
    AfxRegisterRuntimeClass(RUNTIME_CLASS(CHtmlMapManagerView));
    AfxRegisterRuntimeClass(RUNTIME_CLASS(CHtmlLinePlanView));
    AfxRegisterRuntimeClass(RUNTIME_CLASS(CGisView));
    if (!app) return;
    app->SetMapabcConfig(std::make_unique<CMapabcConfig>());
    app->SetRegeoFetcher(FetchAddress);
}
