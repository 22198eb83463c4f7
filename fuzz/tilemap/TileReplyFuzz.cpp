// Any bytes as a tile host's reply, cut into receives of sizes taken from the
// input itself, read by a tile into the downloader's 64 KB block.
#include "MapTile.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {
class CFuzzConnection : public CTileConnection {
public:
    CFuzzConnection(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    int Send(const char*, int length) override { return length; }
    int Receive(char* buffer, int length) override {
        if (m_pos >= m_size) return m_pos++ % 2 ? 0 : kTimedOut;
        // The byte at the cut decides the size of this receive.
        std::size_t n = std::size_t(m_data[m_pos] % 97) + 1;
        if (n > std::size_t(length)) n = std::size_t(length);
        if (n > m_size - m_pos) n = m_size - m_pos;
        std::memcpy(buffer, m_data + m_pos, n);
        m_pos += n;
        return int(n);
    }
    void SetReceiveTimeout(int) override {}
    bool StopRequested() const override { return false; }
    void Shutdown() override {}

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::vector<BYTE> block(65536);
    CMapTile tile(0, 0, 0, "/nonexistent-fuzz-cache/");
    CFuzzConnection connection(data, size);
    tile.ReceiveResponse(connection, block.data(), int(block.size()));
    // A second reply on the same connection, as keep-alive reads it.
    tile.ReceiveResponse(connection, block.data(), int(block.size()));
    return 0;
}
