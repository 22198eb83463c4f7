#pragma once
// A request job: build the request, send it, parse the reply. The coordinate-
// conversion jobs derive from it; the pool runs each once on a worker thread.
//
// The conversion service: GET <base>/ag/coord/convert?from=0&to=4&mode=1&x=<lng>,...
// &y=<lat>,... ("%lf" each); the reply holds one entry per item, in order, each
// {"error":0,"x":"<base64 of a number>","y":"<base64 of a number>"}.
#include "WinTypes.h"

#include <atomic>
#include <string>
#include <vector>

// Points converted so far; reset by the views and the frame.
extern std::atomic<int> g_nConvertedCount;

class CHttpJob {
public:
    virtual ~CHttpJob() = default;
    // Build, send, parse; FALSE as soon as a step fails.
    virtual BOOL Run();
    virtual void AddItem(void* item);
    virtual BOOL BuildRequest();
    virtual BOOL SendRequest();
    virtual BOOL ParseResponse();

    // The conversion service's address (a setting); "http://127.0.0.1:8090" until set.
    static void SetServiceBase(const std::string& base);
    static std::string GetServiceBase();

    std::string m_strUrl;
    std::string m_strResponse;

protected:
    struct Position {
        double lat = 0;
        double lng = 0;
    };
    // The derived jobs' items, for the shared steps.
    virtual int ItemCount() const { return 0; }
    virtual bool ItemPosition(int, Position&) const { return false; }
    virtual void StoreResult(int, const double*, const double*) {}
    // The URL of a job without items: anything not longer is refused.
    std::size_t EmptyUrlLength() const;
    BOOL BuildConvertUrl();
    BOOL FetchUrl();
    BOOL ParseConvertReply();
};
