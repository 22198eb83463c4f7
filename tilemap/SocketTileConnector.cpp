/*
 * Resolves a host, connects a blocking socket and hands it over inside a connection. While the
 * connect blocks, the socket is listed in m_connecting, where AbortConnects, called from another
 * thread, can shut it down.
 */
#include "SocketTileConnector.h"

#include "Log.h"
#include "SocketTileConnection.h"

#include <string>

std::unique_ptr<CTileConnection> CSocketTileConnector::Connect(std::string_view host, int port,
                                                               const std::atomic<bool>& stopping) {
    if (stopping || port <= 0 || port > 65535) return nullptr;
    DWORD address = 0;
    const std::string name(host);
    if (!net::ResolveHost(name.c_str(), &address)) {
        CLog::LogFormat(0, "CSocketTileConnector::Connect cannot resolve %s", name.c_str());
        return nullptr;
    }
    auto socket = std::make_unique<CBlockingSocket>();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Read again under the lock: once the flag is set, a later AbortConnects either finds this
        // socket listed or the connect never starts.
        if (stopping) return nullptr;
        m_connecting.insert(socket.get());
    }
    const BOOL connected = socket->Connect(address, port, kConnectTimeout);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Unlisted before the socket can be destroyed or handed on, so AbortConnects never reaches
        // a dead pointer.
        m_connecting.erase(socket.get());
    }
    if (!connected || stopping) {
        socket->Close();
        return nullptr;
    }
    return std::make_unique<CSocketTileConnection>(std::move(socket), stopping);
}

void CSocketTileConnector::AbortConnects() {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (CBlockingSocket* socket : m_connecting) socket->Shutdown();
}
