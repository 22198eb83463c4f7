#pragma once
// A listening TCP socket on the loopback interface only (127.0.0.1), for the
// stand-ins of outside servers that the tests and the developers run locally.
#include "TcpConnection.h"
#include "WinTypes.h"

#include <memory>

class CTcpListener {
public:
    CTcpListener() = default;
    ~CTcpListener();
    CTcpListener(const CTcpListener&) = delete;
    CTcpListener& operator=(const CTcpListener&) = delete;

    // Binds 127.0.0.1 on the port (0: one the system chooses) and listens.
    BOOL Listen(WORD port = 0);
    // The port bound, 0 before Listen succeeded.
    WORD GetPort() const { return m_port; }
    // The next connection that arrives within the time; none on time-out or failure.
    std::unique_ptr<CTcpConnection> Accept(DWORD milliseconds);
    void Close();

private:
    int m_fd = -1;
    WORD m_port = 0;
};
