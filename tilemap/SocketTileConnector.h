#pragma once
// Connects the downloaders to tile hosts over TCP with the platform's blocking
// sockets: the name is resolved (first IPv4 address), the connect waits at most
// kConnectTimeout, and AbortConnects ends every connect in progress.
#include "TileConnector.h"
#include "WinTypes.h"

#include <mutex>
#include <set>

class CBlockingSocket;

class CSocketTileConnector : public CTileConnector {
public:
    static constexpr DWORD kConnectTimeout = 5000;

    std::unique_ptr<CTileConnection> Connect(std::string_view host, int port,
                                             const std::atomic<bool>& stopping) override;
    void AbortConnects() override;

private:
    std::mutex m_mutex;  // guards the sockets whose connect is in progress
    std::set<CBlockingSocket*> m_connecting;
};
