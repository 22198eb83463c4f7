#pragma once
// Opens connections to tile hosts for the tile manager's downloaders. The
// platform's sockets stand behind it in the control (CSocketTileConnector); tests
// may put scripted hosts behind it.
#include "TileConnection.h"

#include <atomic>
#include <memory>
#include <string_view>

class CTileConnector {
public:
    virtual ~CTileConnector() = default;
    // A connected connection, or nullptr when the host cannot be resolved or
    // reached. A connect in progress gives up once `stopping` is set and
    // AbortConnects is called.
    virtual std::unique_ptr<CTileConnection> Connect(std::string_view host, int port,
                                                     const std::atomic<bool>& stopping) = 0;
    // Any thread: ends every connect in progress at once (the tile manager's Stop).
    virtual void AbortConnects() {}
};
