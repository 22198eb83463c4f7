#pragma once
// The page of the main frame's "VideoBar": two links to video servers, the
// device registries they fill, the user's remaining video time, and four or six
// video windows with recording and stills. Everything runs on the
// user-interface thread; the links raise their events there.
#include "Dialog.h"
#include "EventSinkMap.h"
#include "GdiObjects.h"
#include "HKVideoCtrl.h"
#include "ScreenCapture.h"
#include "Static.h"
#include "VideoSlot.h"

#include <map>
#include <memory>
#include <string>

class CVideoDeviceInfo;
class CVideoHost;
class CVideoLayout;

// Template and control ids.
constexpr UINT IDD_3GVIDEO = 102;
constexpr UINT IDC_VIDEO_LINK1 = 1006;
constexpr UINT IDC_VIDEO_LINK2 = 1432;
constexpr UINT IDC_VIDEO_PLAYER1 = 1000;  // players 1000..1005
constexpr UINT IDC_VIDEO_REMAIN = 1433;
constexpr UINT_PTR TIMER_VIDEO_RECONNECT = 1;

// Device-state colours (red in the low byte).
constexpr COLORREF VIDEO_STATE_ONLINE = 7206235;   // 0x6DF55B
constexpr COLORREF VIDEO_STATE_OFFLINE = 295164;   // 0x0480FC
constexpr COLORREF VIDEO_STATE_NONE = 8421504;     // 0x808080
// Where link 1 connects when no video server is configured.
constexpr const char* kDefaultVideoServer = "127.0.0.1";
constexpr WORD kDefaultVideoPort = 8900;

class C3GVideoDlg : public CDialog {
    DECLARE_DYNAMIC(C3GVideoDlg)

public:
    explicit C3GVideoDlg(CWnd* pParent = nullptr);
    ~C3GVideoDlg() override;

    void SetHost(CVideoHost* pHost);
    CVideoHost* GetHost() const { return m_pHost; }

    // Called by the main frame.
    void Reset();
    void CreateFolders();
    void ConnectServers();
    afx_msg void OnClose();
    void SetLayout(int n);
    int OpenChannel(const std::string& device, const std::string& channel);
    void OpenRecordingFolder();
    void SendDownloadRequest(const std::string& device, const std::string& channel, const std::string& start,
                             const std::string& end, int type);

    // Server events (event 1 of link 1 and link 2).
    void OnServer1Event(LPCTSTR xml);
    void OnServer2Event(LPCTSTR xml);
    void OnDownloadReply(const std::string& xml);

    // Registries and states.
    CVideoDeviceInfo* FindDevice(const std::string& device) const;
    void SetDeviceState(const std::string& device, COLORREF colour);
    const std::map<std::string, COLORREF>& GetDeviceStates() const { return m_mapDeviceState; }
    void UpdateRemainTime(const std::string& text);
    static std::string FormatRemainTime(int seconds);
    // The label text for a remaining time, or empty when the value leaves it as it is.
    static std::string RemainTimeLabel(const std::string& value);
    std::string PlateFromDeviceName(const std::string& device) const;
    const std::string& GetRemainTime() const { return m_strRemainTime; }
    std::string GetRemainLabel() const;

    // Windows.
    int FindFreeSlot();
    void OpenChannelIn(int slot, const std::string& device, const std::string& channel);
    std::string MakeFileName(const std::string& device, const std::string& channel, BOOL bStill);
    static std::string GetTimeText();
    void OnSoundButton(int slot);
    void OnReconnectButton(int slot);
    void OnCaptureButton(int slot);
    void CloseWindow(int slot, BOOL bKeep);
    // The window whose button of some kind is visible under the client point, -1 none.
    int SlotOfButtonAt(CPoint point, int& kind);
    int WindowAt(CPoint point);
    CVideoSlot& Slot(int i) { return m_slots[i]; }
    CVideoLayout* GetLayout() const { return m_pLayout.get(); }
    int GetWindowCount() const { return m_nWndCount; }
    CHKVideoCtrl& Link1() { return m_link1; }
    CHKVideoCtrl& Link2() { return m_link2; }

    const std::string& GetBaseFolder() const { return m_strBaseFolder; }
    const std::string& GetVideoFolder() const { return m_strVideoFolder; }
    const std::string& GetPictureFolder() const { return m_strPictureFolder; }
    const std::string& GetServer1Host() const { return m_strHost1; }
    WORD GetServer1Port() const { return m_nPort1; }

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();
    void OnOK() override {}
    void OnCancel() override {}
    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()

private:
    void HandleServerEvent(int link, const std::string& xml);
    void HandleQuota(const std::string& xml);
    void HandleAnnouncement(int link, const std::string& xml);
    void NotifyVideoStateViews(const std::string& device);
    BOOL ReplaceWithControl(CHKVideoCtrl& ctrl, UINT nID, DWORD dwStyle);
    void StartPlayer(CVideoSlot& s, const CVideoDeviceInfo& info, const std::string& channel);
    // Stops the window's recording and channel; keeps the file under its closing
    // name or deletes it. FALSE when a kept file could not be renamed.
    BOOL FinishRecording(CVideoSlot& s, BOOL bKeep);
    void CloseAllWindows();
    // The control reads the servers' texts; a seam for tests and fuzzing.
    virtual std::string Xml(const std::string& xml, const char* element);
    BOOL QuotaUsedUp() const;

    CVideoHost* m_pHost = nullptr;
    CHKVideoCtrl m_link2;
    CHKVideoCtrl m_link1;
    HICON m_hIcon = nullptr;
    int m_nWndCount = 4;
    CVideoSlot m_slots[6];
    std::unique_ptr<CVideoLayout> m_pLayout;
    std::string m_strBaseFolder;
    std::string m_strVideoFolder;
    std::string m_strPictureFolder;
    std::string m_strDriveRoot;
    CScreenCapture m_capture;
    std::map<std::string, COLORREF> m_mapDeviceState;
    std::string m_strHost1;
    WORD m_nPort1 = 0;
    std::string m_strHost2;
    WORD m_nPort2 = 0;
    std::string m_strRemainTime = "-1";
    CStatic m_remainLabel;
    CFont m_font;
    // The remembered download request.
    std::string m_strReqDevice;
    std::string m_strReqChannel;
    std::string m_strReqStart;
    std::string m_strReqEnd;
    std::map<std::string, std::string> m_mapProvince;
};
