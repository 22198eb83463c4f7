// The platform's HTTP client writing a download to a file, fresh or continuing a
// part file (Range, a 206 or the whole body again), and posting a body, against a
// server that answers anything. The first byte chooses the kind and the size of
// the part file already there; the rest is what the server sends.
#include "FuzzFiles.h"
#include "HttpClient.h"

#include "LoopbackReply.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 65536) return 0;
    static CLoopbackReply server;
    const int served = server.Served();
    server.SetReply(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    CHttpClient http;
    http.SetConnectTimeout(2000);
    http.SetSilenceTimeout(2000);
    http.SetTotalTimeout(3000);
    http.SetMaxRedirects(0);
    HttpReply reply;
    const int kind = data[0] % 3;
    if (kind == 2) {
        http.AddHeader("Content-Type:application/json");
        http.Post(server.Url("/post"), std::string_view("{\"a\":1}"), reply);
        reply.GetHeader("Content-Length");
    } else {
        const std::string target = FuzzFolder().Path("download.bin");
        std::error_code ec;
        std::filesystem::remove(target, ec);
        std::filesystem::remove(target + ".part", ec);
        const bool resume = kind == 1;
        // A part file of 0 to 63 bytes from an earlier attempt.
        if (resume) WriteFuzzFile("download.bin.part", std::string(data[0] / 3 % 64, 'p'));
        http.DownloadFile(server.Url("/file.bin"), target, reply, resume);
    }
    server.WaitServed(served + 1);
    return 0;
}
