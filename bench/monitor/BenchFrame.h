#pragma once
// Orvek's main frame of the MAIN edition without a server, in a program folder of its
// own with the map package in place (so no upgrade is offered), offscreen unless
// QT_QPA_PLATFORM says otherwise: what the benchmarks of the frame's views and trees
// fill directly and measure. The frame is destroyed and the folder removed with it.
#include "BenchArgs.h"
#include "DocManager.h"
#include "MainFrame.h"
#include "MonitorViews.h"
#include "OrvekApp.h"
#include "ResourceData.h"
#include "WinApp.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

class BenchFrame {
public:
    // name: the program's name, and its folder's under /tmp.
    explicit BenchFrame(const char* name) : m_name(name) {
        char* args[] = {m_name.data(), nullptr};
        AfxWinInit(1, args);
        CResourceData::Get().LoadFile(ORVEK_RESOURCES_DIR "/rc/orvek.rc");
        AfxSetMessageBoxHook([](const std::string&, const std::string&, UINT) { return IDOK; });
        std::string folder = "/tmp/" + m_name + "-XXXXXX";
        if (!mkdtemp(folder.data())) return;
        m_folder = folder;
        app.m_strAppPath = m_folder;
        std::fclose(std::fopen((m_folder + "/mapabc_60.zip").c_str(), "w"));
    }
    ~BenchFrame() {
        app.m_pMainWnd = nullptr;
        if (frame) frame->DestroyWindow();
        AfxGetDocManager()->RemoveAll();
        if (!m_folder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_folder, ignored);
        }
    }
    BenchFrame(const BenchFrame&) = delete;
    BenchFrame& operator=(const BenchFrame&) = delete;

    // The program folder was made; files written there before MakeFrame are the
    // settings the frame starts with.
    bool HasFolder() const { return !m_folder.empty(); }
    const std::string& Folder() const { return m_folder; }

    // The edition set up, then afterVersion's settings, then the frame (not shown).
    CMainFrame* MakeFrame(const std::function<void()>& afterVersion = {}) {
        app.m_strFunctionType = "MAIN";
        app.InitVersion();
        if (afterVersion) afterVersion();
        app.SetUpdateListFetcher([](const std::string&) { return std::string(); });
        app.SetRegeoFetcher([](const std::string&) { return std::string(); });
        app.RegisterDocTemplates();
        frame = new CMainFrame;
        frame->LoadFrame(129, WS_OVERLAPPEDWINDOW);
        app.m_pMainWnd = frame;
        return frame;
    }

private:
    // Before the application object: the views are registered and the platform
    // chosen before anything of the program exists.
    struct Early {
        Early() {
            setenv("QT_QPA_PLATFORM", "offscreen", 0);
            RegisterMonitorViews();
        }
    } m_early;
    std::string m_name;
    std::string m_folder;

public:
    COrvekApp app;
    CMainFrame* frame = nullptr;
};
