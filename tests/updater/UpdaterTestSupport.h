#pragma once
// What the updater tests share: the application's event loop (offscreen), a wait
// that keeps it running, a program folder with its files, the stand-in update
// server over a folder of its own, and archives made by the `zip` tool.
#include "GbkText.h"
#include "Messages.h"
#include "TempFolder.h"
#include "UpdateServer.h"
#include "WinApp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

inline void EnsureUi() {
    static CWinApp app("UpdaterTests");
    static const BOOL started = [] {
        char arg0[] = "updater_tests";
        char* argv[] = {arg0, nullptr};
        return AfxWinInit(1, argv);
    }();
    (void)started;
}

inline bool PumpUntil(const std::function<bool()>& pred, int milliseconds = 10000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) {
            // A loaded machine may have kept this thread off the processor all along.
            PumpWaitingMessages();
            return pred();
        }
        PumpWaitingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A program folder and a served folder, with the stand-in server started on it.
class UpdateFixture : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureUi();
        m_server = std::make_unique<CUpdateServer>(m_served.Path());
        ASSERT_TRUE(m_server->Start(0));
    }
    void TearDown() override { m_server->Stop(); }

    std::string Url(const std::string& path) const { return m_server->BaseUrl() + "/" + path; }
    std::string ProgramFile(const std::string& rel) const { return m_program.File(rel); }
    std::string ReadProgramFile(const std::string& rel) const { return m_program.Read(rel); }
    bool ProgramFileExists(const std::string& rel) const {
        return std::filesystem::exists(std::filesystem::path(m_program.File(rel)));
    }
    void Serve(const std::string& name, const std::string& bytes) const {
        std::filesystem::create_directories(std::filesystem::path(m_served.File(name)).parent_path());
        m_served.Write(name, bytes);
    }
    // Makes a zip archive with the `zip` tool from files given relative to a folder.
    static void MakeZip(const std::string& archive, const std::string& folder, const std::string& members) {
        std::string command = "cd '" + folder + "' && zip -q -r '" + archive + "' " + members;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    void WriteVersions(const std::string& files, const std::string& encoding = "GB2312") const {
        m_program.Write("version_config.xml", "<?xml version=\"1.0\" encoding=\"" + encoding +
                                                  "\"?><xmlRoot><Product>" + files + "</Product></xmlRoot>");
    }
    static std::string VersionEntry(const std::string& name, const std::string& version) {
        return "<File><FileName>" + name + "</FileName><FileVersion>" + version + "</FileVersion></File>";
    }

    TempFolder m_program;
    TempFolder m_served;
    std::unique_ptr<CUpdateServer> m_server;
};
