#pragma once
// Shared helpers of the tilemap tests: fixture files, small hand-made GIFs and a
// connection that plays scripted bytes.
#include "TileConnection.h"

#include <atomic>
#include <deque>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::string FixturePath(const std::string& name) { return std::string(TILEMAP_FIXTURES) + "/" + name; }

inline std::string ReadFixture(const std::string& name) {
    std::ifstream in(FixturePath(name), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// A 256 x 256 GIF with a two-entry palette whose LZW data (code size 2) is a
// clear code, one pixel of colour 1 and the end code: the first pixel is 1, the
// rest stay 0.
inline std::string TinyTileGif(const char* signature = "GIF89a") {
    std::string g = signature;
    g += std::string("\x00\x01\x00\x01\x80\x00\x00", 7);
    g += std::string("\x00\x00\x00\xFF\x00\x00", 6);  // black, red
    g += std::string("\x2C\x00\x00\x00\x00\x00\x01\x00\x01\x00", 10);
    g += std::string("\x02\x02\x4C\x01\x00", 5);
    g += '\x3B';
    return g;
}

// Plays the chunks in order; afterwards answers end-of-stream (or a time-out).
class CScriptedConnection : public CTileConnection {
public:
    explicit CScriptedConnection(std::vector<std::string> chunks, bool closeAtEnd = true)
        : m_chunks(chunks.begin(), chunks.end()), m_closeAtEnd(closeAtEnd) {}
    int Send(const char* data, int length) override {
        if (m_failSend) return -1;
        sent.append(data, length);
        return length;
    }
    int Receive(char* buffer, int length) override {
        ++receives;
        if (m_chunks.empty()) return m_closeAtEnd ? 0 : kTimedOut;
        std::string& c = m_chunks.front();
        const int n = int(std::min<std::size_t>(c.size(), std::size_t(length)));
        std::copy(c.begin(), c.begin() + n, buffer);
        c.erase(0, n);
        if (c.empty()) m_chunks.pop_front();
        return n;
    }
    void SetReceiveTimeout(int ms) override { timeout = ms; }
    bool StopRequested() const override { return stop; }
    void Shutdown() override { stop = true; }

    std::string sent;
    int receives = 0;
    int timeout = 0;
    std::atomic<bool> stop{false};
    bool m_failSend = false;

private:
    std::deque<std::string> m_chunks;
    bool m_closeAtEnd;
};

// A reply of a tile host.
inline std::string TileReply(const std::string& body, const std::string& extraHeaders = "",
                             const std::string& status = "HTTP/1.1 200 OK") {
    return status + "\r\nContent-Type: image/gif\r\n" + extraHeaders + "Content-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}
