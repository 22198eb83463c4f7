#pragma once
// A peer on 127.0.0.1 for the fuzz targets of network readers: every connection
// made to it gets the current input as the whole of what the far end sends, and
// then the end of the stream. What the reader sends is read and dropped. One
// thread of its own, for the whole fuzzing run.
#include "TcpConnection.h"
#include "TcpListener.h"

#include <atomic>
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
        }
    }

    CTcpListener m_listener;
    std::mutex m_lock;
    std::string m_reply;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
