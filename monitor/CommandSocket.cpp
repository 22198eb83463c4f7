/*
 * Keeps a set of all live command sockets so that one periodic call can find those whose reply
 * deadline has passed. Constructor and destructor maintain the set without a lock, so sockets must
 * be made, checked and destroyed on the same thread. A deadline fires once: it is cleared before
 * OnDeadline runs.
 */
#include "CommandSocket.h"

#include <algorithm>
#include <chrono>
#include <set>

namespace {

std::set<CCommandSocket*>& Live() {
    static std::set<CCommandSocket*> live;
    return live;
}

DWORD g_replyMs = 60000;
DWORD g_connectMs = 10000;

// A steady clock, so setting the system time neither fires nor delays a deadline.
long long NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

CCommandSocket::CCommandSocket() { Live().insert(this); }

CCommandSocket::~CCommandSocket() { Live().erase(this); }

void CCommandSocket::SetTimeouts(DWORD replyMs, DWORD connectMs) {
    g_replyMs = replyMs;
    g_connectMs = connectMs;
}

DWORD CCommandSocket::ReplyTimeout() { return g_replyMs; }

DWORD CCommandSocket::ConnectTimeout() { return g_connectMs; }

BOOL CCommandSocket::ConnectToServer(const std::string& host, UINT port) {
    if (!IsOpen() && !Create()) return FALSE;
    return ConnectAndWait(host.c_str(), port, g_connectMs);
}

BOOL CCommandSocket::SendWhole(const std::vector<BYTE>& frame) {
    std::size_t sent = 0;
    // The frames are a few hundred bytes: a fresh connection takes them at once.
    for (int tries = 0; sent < frame.size() && tries < 16; ++tries) {
        const int n = Send(frame.data() + sent, static_cast<int>(frame.size() - sent));
        if (n == SOCKET_ERROR) {
            if (GetLastError() != WSAEWOULDBLOCK) return FALSE;
            continue;
        }
        sent += static_cast<std::size_t>(n);
    }
    return sent == frame.size() ? TRUE : FALSE;
}

void CCommandSocket::ArmDeadline(DWORD ms) { m_deadline = NowMs() + std::max<DWORD>(ms, 1); }

void CCommandSocket::DisarmDeadline() { m_deadline = 0; }

void CCommandSocket::CheckDeadlines() {
    const long long now = NowMs();
    // The due sockets are gathered first because a handler may delete sockets, which would change
    // the set during its iteration.
    std::vector<CCommandSocket*> due;
    for (CCommandSocket* s : Live())
        if (s->m_deadline != 0 && s->m_deadline <= now) due.push_back(s);
    for (CCommandSocket* s : due) {
        // An earlier handler may have deleted this one.
        if (!Live().count(s)) continue;
        // Cleared first: the handler may arm a new deadline or delete the socket, so nothing may
        // touch it afterwards.
        s->m_deadline = 0;
        s->OnDeadline();
    }
}
