#pragma once
// An edit over a native widget: single-line (password, number-only, read-only,
// length limit, alignment) or multi-line. Changes send EN_CHANGE to the parent;
// focus changes EN_SETFOCUS / EN_KILLFOCUS.
#include "CtrlStyles.h"
#include "Wnd.h"

class CEdit : public CWnd {
    DECLARE_DYNAMIC(CEdit)

public:
    CEdit();
    ~CEdit() override;

    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    void SetLimitText(UINT nMax);  // GBK bytes, as the original's; 0: no limit
    void SetLimitChars(UINT nMax);  // characters, a double-byte one counted once; 0: no limit
    void LimitText(int nChars = 0) { SetLimitText(static_cast<UINT>(nChars)); }
    UINT GetLimitText() const;
    void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);  // character positions; -1 end
    void GetSel(int& nStartChar, int& nEndChar) const;
    void ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo = FALSE);
    BOOL SetReadOnly(BOOL bReadOnly = TRUE);
    void SetPasswordChar(char ch);

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // Bytes of the text that the limit keeps; a multi-line text is counted with its
    // line ends as CR LF, as GetWindowText hands it over.
    std::size_t KeptLength(const std::string& text) const;

    UINT m_nLimit = 0;
    bool m_bLimitChars = false;
};
