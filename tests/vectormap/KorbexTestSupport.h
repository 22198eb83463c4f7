#pragma once
// A Korbex control in a host window over the generated city, with scripted dialogs:
// the answers of the sign-name and road dialogs are queued, message boxes recorded.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KorbexCtrl.h"
#include "MapFixture.h"
#include "platform/UiTestSupport.h"

class CScriptedDialogs : public CKorbexDialogs {
public:
    std::vector<std::string> messages;
    std::deque<std::function<bool(CSignNameInput&)>> signAnswers;
    std::deque<std::function<bool(CRoadInput&)>> roadAnswers;
    int signRuns = 0, roadRuns = 0;
    bool yes = true;

    int MessageBox(CWnd*, const std::string& text, UINT type) override {
        messages.push_back(text);
        return (type & MB_YESNO) ? (yes ? IDYES : IDNO) : IDOK;
    }
    bool SignName(CWnd*, CSignNameInput& input) override {
        ++signRuns;
        if (signAnswers.empty()) return false;
        auto answer = signAnswers.front();
        signAnswers.pop_front();
        return answer(input);
    }
    bool Road(CWnd*, CRoadInput& input) override {
        ++roadRuns;
        if (roadAnswers.empty()) return false;
        auto answer = roadAnswers.front();
        roadAnswers.pop_front();
        return answer(input);
    }
};

// A control that counts its redraws.
class CCountingKorbex : public CKorbexCtrl {
public:
    int redraws = 0;
    void SendRedraw() override {
        ++redraws;
        CKorbexCtrl::SendRedraw();
    }
};

struct KorbexHost {
    CWnd host;
    CCountingKorbex* ctrl = nullptr;
    CScriptedDialogs* dialogs = nullptr;

    // A control over `folder` (Map/Map.bin and the user files there) sized w x h.
    void Create(const std::string& folder, int w = 640, int h = 480) {
        EnsureUi();
        host.CreateEx(0, nullptr, "korbex host", WS_OVERLAPPEDWINDOW, RECT{0, 0, w + 20, h + 40}, nullptr, 0);
        ctrl = new CCountingKorbex();
        auto d = std::make_unique<CScriptedDialogs>();
        dialogs = d.get();
        ctrl->SetDialogs(std::move(d));
        ctrl->Create(nullptr, "Korbex", WS_CHILD | WS_VISIBLE, RECT{0, 0, w, h}, &host, 1);
        host.ShowWindow(SW_SHOW);
        ctrl->SetMapFolder(folder);
        ctrl->InitKorbex();
        ctrl->IMapWinResize(w, h);
    }
    ~KorbexHost() {
        if (ctrl && ctrl->GetSafeHwnd()) ctrl->DestroyWindow();
        delete ctrl;
        if (host.GetSafeHwnd()) host.DestroyWindow();
    }
};
