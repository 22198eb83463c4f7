#include "HttpJob.h"

#include "Base64.h"
#include "GbkText.h"
#include "HttpClient.h"
#include "JsonReply.h"
#include "Log.h"

#include <json/json.h>
#include <cmath>

#include <memory>
#include <mutex>

std::atomic<int> g_nConvertedCount {0};

namespace {

std::mutex g_baseMutex;
std::string g_strServiceBase = "http://127.0.0.1:8090";
const char kConvertPath[] = "/ag/coord/convert?from=0&to=4&mode=1&x=";

}  // namespace

void CHttpJob::SetServiceBase(const std::string& base) {
    std::lock_guard<std::mutex> lock(g_baseMutex);
    g_strServiceBase = base;
}

std::string CHttpJob::GetServiceBase() {
    std::lock_guard<std::mutex> lock(g_baseMutex);
    return g_strServiceBase;
}

BOOL CHttpJob::Run() {
    if (!BuildRequest()) return FALSE;
    if (!SendRequest()) return FALSE;
    return ParseResponse();
}

void CHttpJob::AddItem(void*) {}
BOOL CHttpJob::BuildRequest() { return TRUE; }
BOOL CHttpJob::SendRequest() { return TRUE; }
BOOL CHttpJob::ParseResponse() { return TRUE; }

std::size_t CHttpJob::EmptyUrlLength() const {
    // base + path with "x=" cut to "x", then "&y" likewise.
    return GetServiceBase().size() + sizeof kConvertPath - 2 + 2;
}

BOOL CHttpJob::BuildConvertUrl() {
    std::string x = GetServiceBase() + kConvertPath;
    std::string y = "&y=";
    for (int i = 0; i < ItemCount(); ++i) {
        Position p;
        if (!ItemPosition(i, p)) return FALSE;
        x += StrFormat("%lf,", p.lng);
        y += StrFormat("%lf,", p.lat);
    }
    x.pop_back();
    y.pop_back();
    m_strUrl = x + y;
    return TRUE;
}

BOOL CHttpJob::FetchUrl() {
    // A job without items is never sent, whatever the service's address.
    if (m_strUrl.size() <= EmptyUrlLength()) return FALSE;
    CHttpClient http;
    http.SetConnectTimeout(5000);
    http.SetSilenceTimeout(10000);
    http.SetTotalTimeout(20000);
    HttpReply reply;
    if (!http.Get(m_strUrl, reply)) {
        CLog::LogFormat(0, "CHttpJob::SendRequest %s", reply.errorText.c_str());
        return FALSE;
    }
    m_strResponse = reply.body;
    return m_strResponse.empty() ? FALSE : TRUE;
}

BOOL CHttpJob::ParseConvertReply() {
    if (m_strResponse.size() < 40) return FALSE;
    // The whole reply is read as JSON: the entries are its array (or the first array
    // inside it), one per item in order. An item without an entry of its own, or
    // whose entry reports an error, keeps its old values.
    bool complete = false;
    ReadJsonReply(m_strResponse, "CHttpJob::ParseResponse", [&](const Json::Value& root) -> bool {
        const Json::Value* entries = nullptr;
        Json::Value single(Json::arrayValue);
        if (root.isArray()) entries = &root;
        else if (root.isObject()) {
            for (const auto& name : root.getMemberNames())
                if (root[name].isArray()) {
                    entries = &root[name];
                    break;
                }
            if (!entries && root.isMember("x")) {
                single.append(root);
                entries = &single;
            }
        }
        if (!entries) return false;
        CBase64 base64;
        const int items = ItemCount();
        int written = 0;
        for (int i = 0; i < items && i < static_cast<int>(entries->size()); ++i) {
            const Json::Value& e = (*entries)[i];
            if (!e.isObject()) continue;
            // A non-zero error code, whatever its size (one beyond an int is an error too).
            if (e.isMember("error") && e["error"].isNumeric() && std::fabs(e["error"].asDouble()) >= 1.0) continue;
            double lat = 0, lng = 0;
            const bool okX = e["x"].isString() && base64.DecodeDouble(e["x"].asString(), &lng);
            const bool okY = e["y"].isString() && base64.DecodeDouble(e["y"].asString(), &lat);
            StoreResult(i, okY ? &lat : nullptr, okX ? &lng : nullptr);
            ++written;
        }
        complete = written == items && static_cast<int>(entries->size()) >= items;
        return true;
    });
    return complete ? TRUE : FALSE;
}
