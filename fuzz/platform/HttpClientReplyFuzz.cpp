// The platform's HTTP client against a server that answers anything: status lines,
// headers (read by the client's header callback), bodies, redirects, chunks.
#include "HttpClient.h"

#include "LoopbackReply.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static CLoopbackReply server;
    server.SetReply(std::string(reinterpret_cast<const char*>(data), size));
    CHttpClient http;
    http.SetConnectTimeout(2000);
    http.SetSilenceTimeout(2000);
    http.SetTotalTimeout(3000);
    // A redirect goes back to the same server, which answers the same again.
    http.SetMaxRedirects(2);
    HttpReply reply;
    http.Get(server.Url("/a"), reply);
    reply.GetHeader("Content-Type");
    std::size_t seen = 0;
    HttpReply sunk;
    http.Get(server.Url("/b"), sunk, [&](const char*, std::size_t n) {
        seen += n;
        return seen < 100000;
    });
    return 0;
}
