#pragma once
// A peer on 127.0.0.1 for the fuzz targets of network readers: every connection
// made to it gets the current input as the whole of what the far end sends, and
// then the end of the stream. What the reader sends is read and dropped. One
// thread of its own, for the whole fuzzing run. A target that waits until the
// peer is done with its connection (WaitServed) keeps each input's allocations
// within that input, so the fuzzer has no reason to look for a leak after it.
#include "TcpConnection.h"
#include "TcpListener.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class CLoopbackReply {
public:
    CLoopbackReply() {
        m_listener.Listen(0);
        m_thread = std::thread([this] { Serve(); });
    }
    ~CLoopbackReply() {
        m_stop = true;
        m_thread.join();
    }
    WORD Port() const { return m_listener.GetPort(); }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(Port()) + path; }
    void SetReply(std::string bytes) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_reply = std::move(bytes);
    }
    // The connections served to the end so far.
    int Served() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_served;
    }
    // Waits until `count` connections have been served (at most ms); false on time-out.
    bool WaitServed(int count, int ms = 2000) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_done.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_served >= count; });
    }

private:
    void Serve() {
        while (!m_stop) {
            std::unique_ptr<CTcpConnection> c = m_listener.Accept(50);
            if (!c) continue;
            std::string reply;
            {
                std::lock_guard<std::mutex> lock(m_lock);
                reply = m_reply;
            }
            c->WriteAll(reply, 2000);
            c->ShutdownSend();
            // The reader's request, until it closes: a close with unread bytes
            // would reset the connection before the reply is read.
            char sink[4096];
            for (int i = 0; i < 100 && c->Read(sink, sizeof sink, 20) > 0; ++i) {
            }
            c.reset();
            reply = std::string();
            {
                std::lock_guard<std::mutex> lock(m_lock);
                ++m_served;
            }
            m_done.notify_all();
        }
    }

    CTcpListener m_listener;
    std::mutex m_lock;
    std::string m_reply;
    int m_served = 0;
    std::condition_variable m_done;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
