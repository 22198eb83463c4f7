/*
 * Starts the program in the constructor, which then blocks while it probes the port with real
 * connections. Ready() tells whether a probe got through, and the destructor ends and reaps the
 * child.
 */
#pragma once
// A proxy program (tinyproxy, danted, openssl s_server) started for one test, its
// output in a log file, ready once its port accepts, ended by its pid.
#include "TcpConnection.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

class ProxyDaemon {
public:
    ProxyDaemon(const std::vector<std::string>& args, const std::string& logFile, int port) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        // File actions run in the order added, so descriptor 1 is already the log when 2 is made a
        // copy of it.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The pauses alone allow 500 × 10 ms = 5 seconds; a failed spawn leaves m_pid at -1 and
        // skips the loop.
        for (int i = 0; i < 500 && m_pid > 0 && !m_ready; ++i) {
            CTcpConnection probe;
            m_ready = probe.Connect("127.0.0.1", static_cast<WORD>(port), 200);
            if (!m_ready) ::usleep(10000);
        }
    }
    // Without the check, kill(-1) would signal every process the user may signal.
    ~ProxyDaemon() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    ProxyDaemon(const ProxyDaemon&) = delete;
    ProxyDaemon& operator=(const ProxyDaemon&) = delete;
    bool Ready() const { return m_ready; }

private:
    pid_t m_pid = -1;
    bool m_ready = false;
};
