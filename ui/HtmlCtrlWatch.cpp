/*
 * Sorts a followed link into actions and counts the repeats of the ask page's login.
 */
#include "HtmlCtrlWatch.h"

CHtmlCtrlWatch::Actions CHtmlCtrlWatch::OnLink(const std::string& url, const std::vector<std::string>& askKeywords) {
    Actions a;
    if (url.find("openRemind") != std::string::npos) a.showTip = true;
    else if (url.find("closeRemind") != std::string::npos) a.hideTip = true;
    a.loadOver = url.find("loadOver") != std::string::npos;
    a.askMatch = !askKeywords.empty();
    // One missing keyword is enough to rule out the match.
    for (const std::string& word : askKeywords) {
        if (url.find(word) == std::string::npos) {
            a.askMatch = false;
            break;
        }
    }
    return a;
}

bool CHtmlCtrlWatch::OnAskMatch(int& armed) {
    if (!armed) {
        armed = 1;
        return false;
    }
    return true;
}

CHtmlCtrlWatch::Tick CHtmlCtrlWatch::OnTimerTick() {
    if (!m_bWaiting) return Tick::Nothing;
    // After StartWaiting, ticks one to three return Repeat, the fourth returns Fail and ends the
    // wait, and later ones return Nothing.
    if (m_nNavigateTries < 3) {
        ++m_nNavigateTries;
        return Tick::Repeat;
    }
    m_bWaiting = false;
    if (m_bReported) return Tick::Nothing;
    m_bReported = true;
    return Tick::Fail;
}
