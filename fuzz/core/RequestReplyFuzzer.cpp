// The monitoring server's answer to a vehicle-details request, as the request socket
// reads it on the user-interface thread: any bytes, then the end of the stream.
#include "OrvekApp.h"
#include "ServerRequestSocket.h"

#include "LoopbackReply.h"

#include "Messages.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// No one answers boxes while fuzzing.
class CQuietRequestSocket : public CServerRequestSocket {
protected:
    int ShowMessage(const std::string&, UINT) override { return IDOK; }
};

void StartUi() {
    static COrvekApp app;
    static const BOOL started = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        app.m_strUserName = "dispatcher";
        app.m_strPassword = "pw";
        char arg0[] = "fuzz_request_reply";
        char* argv[] = {arg0, nullptr};
        return AfxWinInit(1, argv);
    }();
    (void)started;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 16384) return 0;
    StartUi();
    static CLoopbackReply peer;
    peer.SetReply(std::string(reinterpret_cast<const char*>(data), size));
    const int served = peer.Served();
    {
        CQuietRequestSocket socket;
        if (!socket.ConnectServerTo("127.0.0.1", peer.Port())) return 0;
        socket.SendRequest("12345678", "extra");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!socket.IsIdle() && std::chrono::steady_clock::now() < deadline) {
            PumpWaitingMessages();
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        socket.GetReplyText();
    }
    // The peer is done with this connection (closed with the socket) before the next input.
    peer.WaitServed(served + 1);
    return 0;
}
