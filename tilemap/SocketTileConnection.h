#pragma once
// A tile host connection on the platform's blocking socket. The downloader that
// made it owns it and closes it; Stop only shuts it down, which wakes a blocked
// receive at once.
#include "BlockingSocket.h"
#include "TileConnection.h"

#include <atomic>
#include <memory>

class CSocketTileConnection : public CTileConnection {
public:
    // `socket` is connected; `stopping` is the tile manager's stop flag.
    CSocketTileConnection(std::unique_ptr<CBlockingSocket> socket, const std::atomic<bool>& stopping);
    ~CSocketTileConnection() override;

    int Send(const char* data, int length) override;
    int Receive(char* buffer, int length) override;
    void SetReceiveTimeout(int milliseconds) override { m_receiveTimeout = milliseconds; }
    bool StopRequested() const override { return m_stopping.load(); }
    void Shutdown() override;

    // A send that cannot go out within this time fails.
    static constexpr DWORD kSendTimeout = 5000;

private:
    std::unique_ptr<CBlockingSocket> m_socket;
    const std::atomic<bool>& m_stopping;
    int m_receiveTimeout = 5000;
};
