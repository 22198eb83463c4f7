// The downloader's reading of an answer from the file server: the header block as the
// socket layer joins its lines, then the status, length, date and redirect rules; and
// the socket layer's line reader over the same bytes.
#include "HttpDownload.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CHttpDownload download;
    download.SetUrlForTest("http://archive.example:8080/hist/2012/01/30/11A12345.zip");
    // Several redirects in a row, as a run follows them.
    for (int i = 0; i < 3; ++i) {
        if (download.ParseHeader(text) != CHttpDownload::REQ_REDIRECT) break;
        download.BuildRequest(true);
    }
    std::time_t t = 0;
    CHttpDownload::ParseHttpDate(text, t);
    std::string host, path;
    int port = 0;
    CHttpDownload::ParseUrl(text, host, path, port);
    CHttpDownload::Base64Encode(text);
    return 0;
}
