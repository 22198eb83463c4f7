#pragma once
// What the HTML control of the tip and ask dialogs does with a link its page
// follows: the words "openRemind" and "closeRemind" show or hide the tip dialog,
// "loadOver" ends the wait for the ask page, and a link holding every ask keyword
// ([AskConfig] Param1..ParamNum) pops up the problem dialog. An empty keyword list
// pops up nothing: matching every navigation of every page is never what a
// configuration without keywords means.
//
// The pop-up is armed by the first match after start-up and fires on later ones;
// an unanswered ask page is reported once after the third repeat of its login.
#include <string>
#include <vector>

class CHtmlCtrlWatch {
public:
    struct Actions {
        bool showTip = false;
        bool hideTip = false;
        bool loadOver = false;
        bool askMatch = false;
    };
    static Actions OnLink(const std::string& url, const std::vector<std::string>& askKeywords);

    // A match: TRUE when the problem dialog is to be shown. The first match after
    // start-up only arms the pop-up (armed becomes 1).
    static bool OnAskMatch(int& armed);
    // The ask page's wait, one tick a minute: "repeat" the login while fewer than
    // three repeats were made, then "fail" once, then nothing.
    enum class Tick { Repeat, Fail, Nothing };
    Tick OnTimerTick();
    void OnLoadOver() { m_nNavigateTries = 0; m_bWaiting = false; }
    void StartWaiting() { m_bWaiting = true; m_nNavigateTries = 0; m_bReported = false; }

    bool IsWaiting() const { return m_bWaiting; }

    int m_nNavigateTries = 0;

    static constexpr const char* kConnectFailed =
        "连接服务器失败，请重新启动平台程序，否则问询窗口将无法自动弹出!";

private:
    bool m_bWaiting = false;
    bool m_bReported = false;
};
