#pragma once
// "发送消息" (dialog 229): the dispatcher writes a text, ticks the vehicles that
// shall get it and sends it; each vehicle's status comes back into the status
// line and the sent-messages list. Presets ("消息范本") are shared by every
// instance for the run. Modeless; it owns the connection of each message sent.
#include "Dialog.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CGprsMsgSocket;
class CImageList;
class CVehicleCheckTree;

class CSendGRPSMsgDlg : public CDialog {
public:
    explicit CSendGRPSMsgDlg(CWnd* pParent = nullptr);
    ~CSendGRPSMsgDlg() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnCancel() override { ShowWindow(SW_HIDE); }

    // Ticks only the vehicle of the plate (a title's "(...)" is cut off); fills the
    // tree first when it is still empty.
    void SelectCar(const std::string& plate);
    BOOL ConnectSocket(CGprsMsgSocket* pSocket);
    void SetMessageText(const std::string& text);
    void ClearForNewMessage();
    std::string GetStatusText() const;
    CVehicleCheckTree* GetTree() const { return m_pTree.get(); }
    std::size_t GetSocketCount() const { return m_sockets.size(); }
    int GetTypeCode() const { return m_nTypeCode; }

    static const std::vector<std::string>& BuiltInPresets();
    // The presets of the run, shared by every instance.
    static std::vector<std::string>& SharedPresets();

    int m_nVoice = 1;
    int m_nStored = 0;
    int m_nReply = 0;
    std::vector<std::string> m_arrCarIds;

protected:
    afx_msg void OnSend();
    afx_msg void OnSentList();
    afx_msg void OnPresetChange();
    afx_msg void OnAddPreset();
    afx_msg void OnDeletePreset();
    afx_msg void OnVoiceOrReply();
    afx_msg void OnStored();
    afx_msg LRESULT OnGprsStatus(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGprsDone(WPARAM wParam, LPARAM lParam);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void ShowStatus(const std::string& text, BOOL briefly);
    void FillTree();

    std::unique_ptr<CVehicleCheckTree> m_pTree;
    std::unique_ptr<CImageList> m_pStateImages;
    std::string m_strCurPlate;
    int m_nTypeCode = 7;
    BOOL m_bTreeFilled = FALSE;
    std::map<CGprsMsgSocket*, std::unique_ptr<CGprsMsgSocket>> m_sockets;
};
