#pragma once
// "发送目标地址" (dialog 231): sends a destination (a point in degrees, minutes and
// seconds with a text) to one vehicle and shows the server's and the driver's
// answers as they come. Modeless; each send has its own connection, kept until its
// exchange is over or the dialog goes.
#include "Dialog.h"

#include <map>
#include <memory>
#include <string>

class CDestMsgSocket;

class CSendDestDlg : public CDialog {
public:
    explicit CSendDestDlg(CWnd* pParent = nullptr);
    ~CSendDestDlg() override;

    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override { ShowWindow(SW_HIDE); }

    // Fills the fields for a point and a vehicle (the map view's call) and shows it.
    void ShowFor(const std::string& plate, const std::string& text, int lngDegrees, int lngMinutes, float lngSeconds,
                 int latDegrees, int latMinutes, float latSeconds);
    std::string GetStatusText() const;
    std::size_t GetSocketCount() const { return m_sockets.size(); }

    std::string m_strMsgText;
    std::string m_strPlate;
    int m_nLngDegrees = 0, m_nLngMinutes = 0;
    int m_nLatDegrees = 0, m_nLatMinutes = 0;
    double m_dLngSeconds = 0, m_dLatSeconds = 0;

protected:
    afx_msg LRESULT OnDestMsgReply(WPARAM wParam, LPARAM lParam);
    afx_msg void OnPlateDropDown();
    afx_msg void OnPlateEditUpdate();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    // Every connection in flight, by itself: two destinations to one vehicle each
    // keep their own until their own exchange ends.
    std::map<CDestMsgSocket*, std::unique_ptr<CDestMsgSocket>> m_sockets;
};
