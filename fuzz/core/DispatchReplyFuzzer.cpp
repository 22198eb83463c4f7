// The dispatch-status query against a server that answers anything (status line,
// headers, body), and its reply read on its own as the query hands it over: the
// "<vehicle ID>":"<state>" pairs of a UTF-8 body.
#include "OrvekApp.h"
#include "SocketManager.h"

#include "LoopbackReply.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 65536) return 0;
    static COrvekApp app;
    static CLoopbackReply server;
    static const bool ready = [] {
        app.m_strStatus = server.Url("/status");
        return true;
    }();
    (void)ready;
    const std::string input(reinterpret_cast<const char*>(data), size);
    CSocketManager link(0, 4096);
    // The first byte chooses: the whole exchange, or the body alone.
    if (size > 0 && (data[0] & 1)) {
        const int served = server.Served();
        server.SetReply(input.substr(1));
        link.QueryDispatchStatus();
        server.WaitServed(served + 1);
    } else {
        link.ApplyDispatchReply(input);
    }
    link.GetDispatchStatus("10000001");
    return 0;
}
