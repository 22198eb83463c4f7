/*
 * Keeps a progress bar's range, position and step in the object and mirrors range and position
 * into a QProgressBar. The setters and GetPos do no work themselves: they send PBM_ messages, and
 * DefWindowProc answers these, so callers of the methods and senders of raw messages get the same
 * result. Each position change goes through one clamping helper there, while GetRange reads the
 * fields directly.
 */
#include "ProgressCtrl.h"

#include "qt/WndPrivate.h"

#include <QProgressBar>

#include <algorithm>

IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)

BOOL CProgressCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    auto* bar = new QProgressBar;
    bar->setTextVisible(false);
    bar->setOrientation((dwStyle & PBS_VERTICAL) != 0 ? Qt::Vertical : Qt::Horizontal);
    bar->setRange(m_nLower, m_nUpper);
    bar->setValue(m_nPos);
    return CreateOverNativeWidget(bar, 0, "", dwStyle, rect, pParentWnd, nID);
}

void CProgressCtrl::SetRange32(int nLower, int nUpper) {
    SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(nLower), static_cast<LPARAM>(nUpper));
}
void CProgressCtrl::GetRange(int& nLower, int& nUpper) const {
    nLower = m_nLower;
    nUpper = m_nUpper;
}
int CProgressCtrl::SetPos(int nPos) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(nPos))); }
int CProgressCtrl::GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
int CProgressCtrl::OffsetPos(int nPos) { return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(nPos))); }
int CProgressCtrl::SetStep(int nStep) { return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(nStep))); }
int CProgressCtrl::StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }

LRESULT CProgressCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    auto* bar = qobject_cast<QProgressBar*>(WidgetOf(this));
    // Stores the clamped position, mirrors it if there is a widget and returns the position before
    // the call, which is the answer to the message. The bounds are ordered first because
    // std::clamp needs low <= high.
    auto apply = [&](int pos) {
        const int old = m_nPos;
        m_nPos = std::clamp(pos, std::min(m_nLower, m_nUpper), std::max(m_nLower, m_nUpper));
        if (bar != nullptr) bar->setValue(m_nPos);
        return old;
    };
    switch (message) {
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
        // The previous range, taken before the fields change; only the low 16 bits of each bound
        // fit.
        const LRESULT old = static_cast<LRESULT>(MAKEWPARAM(m_nLower, m_nUpper));
        if (message == PBM_SETRANGE) {
            m_nLower = static_cast<short>(LOWORD(static_cast<std::uintptr_t>(lParam)));
            m_nUpper = static_cast<short>(HIWORD(static_cast<std::uintptr_t>(lParam)));
        } else {
            m_nLower = static_cast<int>(static_cast<std::intptr_t>(wParam));
            m_nUpper = static_cast<int>(lParam);
        }
        if (bar != nullptr) bar->setRange(std::min(m_nLower, m_nUpper), std::max(m_nLower, m_nUpper));
        // A position of 80 under a new range 0 to 50 becomes 50. The bar gets its range first,
        // since QProgressBar ignores a value outside it.
        apply(m_nPos);
        return old;
    }
    case PBM_SETPOS: return apply(static_cast<int>(static_cast<std::intptr_t>(wParam)));
    case PBM_DELTAPOS: return apply(m_nPos + static_cast<int>(static_cast<std::intptr_t>(wParam)));
    case PBM_GETPOS: return m_nPos;
    case PBM_SETSTEP: {
        const int old = m_nStep;
        m_nStep = static_cast<int>(static_cast<std::intptr_t>(wParam));
        return old;
    }
    case PBM_STEPIT: {
        // Stepping past the end wraps to the start, as the original's bar does.
        int next = m_nPos + m_nStep;
        // With range 0 to 100 and step 10, 95 gives 105 and wraps to 5; landing exactly on 100
        // stays there.
        if (next > m_nUpper) next = m_nLower + (next - m_nUpper);
        return apply(next);
    }
    default: return CWnd::DefWindowProc(message, wParam, lParam);
    }
}
