#pragma once
// "发送短信息" (dialog 193): a short text to one or more mobile phones through the
// platform. Modal; one connection per send, closed right after; no reply is read.
#include "Dialog.h"
#include "EventSocket.h"

#include <map>
#include <string>
#include <vector>

class CPhoneSmsDlg : public CDialog {
public:
    static constexpr int kMaxText = 120;

    explicit CPhoneSmsDlg(CWnd* pParent = nullptr);
    ~CPhoneSmsDlg() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // The frame for the dialog's numbers and text; empty (reason in *error) when it
    // cannot be sent.
    std::vector<BYTE> BuildFrame(std::string* error) const;
    BOOL SendFrame(const std::vector<BYTE>& frame);
    // The non-empty lines of a numbers text, trimmed.
    static std::vector<std::string> SplitNumbers(const std::string& text);

    std::string m_strNumbers;
    std::string m_strPlate;
    std::string m_strMessage;
    std::vector<std::string> m_arrNumbers;
    std::map<std::string, std::string> m_mapPlatePhone;

protected:
    // Boxes; replaceable in tests.
    virtual int Ask(const std::string& text, const std::string& caption, UINT type);
    afx_msg void OnPlateChange();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    CEventSocket m_socket;
};
