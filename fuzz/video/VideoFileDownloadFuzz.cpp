// One recording fetched into a file from a server that answers anything: status,
// headers, a body shorter or longer than announced, a connection cut and the
// resumed request's answer (the same bytes again). The first byte sets the size
// the video server announced (its low seven bits) and whether a cut connection is
// resumed once (its high bit; the pause before it costs half a second).
#include "VideoFileDownload.h"

#include "FuzzFiles.h"
#include "LoopbackReply.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 65536) return 0;
    static CLoopbackReply server;
    const int served = server.Served();
    server.SetReply(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    const std::string path = FuzzFolder().Path("recording.mp4");
    std::error_code ec;
    std::filesystem::remove(path, ec);
    std::filesystem::remove(path + ".part", ec);
    const std::uint64_t announced = (data[0] & 0x7F) * 97u;
    CVideoFileDownload download(server.Url("/recording.mp4"), path, announced);
    download.SetTotalTimeout(3000);
    download.SetSilenceTimeout(1000);
    download.SetMaxAttempts((data[0] & 0x80) ? 2 : 1);
    int last = -1;
    download.SetProgress([&](int percent) { last = percent; });
    const std::atomic<bool> stop {false};
    download.Run(stop);
    download.GetReceived();
    CVideoFileDownload::Percent(download.GetReceived(), announced);
    server.WaitServed(served + download.GetAttempts());
    return 0;
}
