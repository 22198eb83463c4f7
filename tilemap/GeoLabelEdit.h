#pragma once
// The edit beside the current geo object where its label is typed; when it loses
// the focus its text goes to the object's label point.
#include "Edit.h"

#include <functional>

class CGeoLabelEdit : public CEdit {
public:
    explicit CGeoLabelEdit(std::function<void()> onKillFocus) : m_onKillFocus(std::move(onKillFocus)) {}

protected:
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    DECLARE_MESSAGE_MAP()

private:
    std::function<void()> m_onKillFocus;
};
