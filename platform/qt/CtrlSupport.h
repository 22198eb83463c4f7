#pragma once
// Helpers the native-widget controls share. Included only by the layer's .cpp files.
#include "GbkText.h"
#include "Messages.h"
#include "Wnd.h"

#include <QString>

namespace ctrl {

inline QString ToQ(const std::string& gbkText) { return QString::fromUtf8(gbk::ToUtf8(gbkText)); }
inline QString ToQ(LPCTSTR gbkText) { return gbkText == nullptr ? QString() : ToQ(std::string(gbkText)); }
inline std::string FromQ(const QString& s) { return gbk::FromUtf8(s.toUtf8().toStdString()); }

// WM_COMMAND (id, code) from the control to its parent, which reflects it back to
// the control's own map first, as the original's notifications were.
inline void NotifyParent(const CWnd* pCtrl, UINT nCode) {
    CWnd* parent = pCtrl->GetParent();
    if (parent == nullptr) return;
    ::SendMessage(parent->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(pCtrl->GetDlgCtrlID(), nCode),
                  reinterpret_cast<LPARAM>(pCtrl->GetSafeHwnd()));
}

// Answers a WM_GETTEXT / WM_GETTEXTLENGTH from a text the widget holds.
inline LRESULT AnswerText(const std::string& text, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETTEXTLENGTH) return static_cast<LRESULT>(text.size());
    auto* buf = reinterpret_cast<char*>(lParam);
    if (buf == nullptr || wParam == 0) return 0;
    const std::size_t n = gbk::CutLength(text, wParam - 1);
    text.copy(buf, n);
    buf[n] = '\0';
    return static_cast<LRESULT>(n);
}

}  // namespace ctrl
