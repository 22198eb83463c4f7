// The downloader's reading of an answer from the file server: the header block as
// the socket layer's line reader hands it over from a real connection (through a
// small ring, so lines wrap round it), then the status, length, date and redirect
// rules and the body's blocks; the URL and date readers over the same bytes.
#include "HttpDownload.h"

#include "BackupFuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CLoopbackReply& peer = FuzzPeer();
    peer.SetReply(text);
    CHttpDownload download;
    download.SetUrlForTest("http://archive.example:8080/hist/2012/01/30/11A12345.zip");
    {
        CFuzzConnection connection(peer, 61);
        std::string header;
        if (connection.reader && CHttpDownload::ReadHeaderBlock(connection.reader, header, 2000) == CHttpDownload::REQ_OK) {
            // Several redirects in a row, as a run follows them.
            for (int i = 0; i < 3; ++i) {
                if (download.ParseHeader(header) != CHttpDownload::REQ_REDIRECT) break;
                download.BuildRequest(true);
            }
            char block[97];
            std::size_t body = 0;
            for (int n; (n = SockReadBlock(connection.reader, block, sizeof block, 2000)) > 0;) {
                if (n > static_cast<int>(sizeof block)) std::abort();
                body += static_cast<std::size_t>(n);
            }
            if (body > size) std::abort();
        }
    }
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
