#pragma once
// One connection to a tile host as a tile's request and reply see it. The tile
// manager's downloaders hand the tile a connection made on the platform's sockets;
// tests hand it scripted bytes.
class CTileConnection {
public:
    virtual ~CTileConnection() = default;
    // Bytes sent, or negative on failure.
    virtual int Send(const char* data, int length) = 0;
    // Bytes received (> 0), 0 when the peer closed the connection, kTimedOut when
    // nothing arrived within the receive time-out, another negative on error.
    virtual int Receive(char* buffer, int length) = 0;
    // The receive time-out for the following Receive calls.
    virtual void SetReceiveTimeout(int milliseconds) = 0;
    // True once the owner thread is being stopped.
    virtual bool StopRequested() const = 0;
    // Called from another thread to stop: wakes a blocked Receive, which then
    // fails. The connection is closed only by its owner, so its socket number is
    // never reused under it.
    virtual void Shutdown() = 0;

    static constexpr int kTimedOut = -2;
};
