#pragma once
// The page of the main frame's "GlobalEyeBar": up to four Global Eye channels at
// once in a 2 x 2 grid, each in an instance of the outside player, logged in with
// the vehicle's Global Eye account.
#include "Dialog.h"
#include "GdiObjects.h"
#include "HoverButton.h"
#include "MOCPlayer.h"
#include "Static.h"

#include <string>

class CVideoHost;

constexpr UINT IDD_GLOBALEYE = 348;
constexpr UINT IDC_GLOBALEYE_PLAYER1 = 1412;  // players 1412..1415
constexpr UINT IDC_GLOBALEYE_CLOSE1 = 1417;   // close buttons 1417..1420

class CGlobalEyeDlg : public CDialog {
public:
    static constexpr int kPlayers = 4;

    explicit CGlobalEyeDlg(CWnd* pParent = nullptr);
    ~CGlobalEyeDlg() override;

    void SetHost(CVideoHost* pHost) { m_pHost = pHost; }
    // TRUE when the channel plays in one of the four players.
    BOOL PlayChannel(const std::string& vehicleId, const std::string& channelDeviceId);
    void StopAll();
    void SetCaption(const std::string& vehicleId, int n);
    void OnCloseButton(int n);

    // The layout for a client size: players, close buttons and captions (x, y, w, h).
    struct Placement {
        CRect player[kPlayers];
        CRect close[kPlayers];
        CRect caption[kPlayers];
    };
    static Placement ComputeLayout(int cx, int cy);

    BOOL IsBusy(int n) const { return m_bBusy[n]; }
    std::string GetCaption(int n) const;
    CMOCPlayer& Player(int n) { return m_players[n]; }

    BOOL OnInitDialog() override;

protected:
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnClose1();
    afx_msg void OnClose2();
    afx_msg void OnClose3();
    afx_msg void OnClose4();
    void OnOK() override {}
    void OnCancel() override {}
    DECLARE_MESSAGE_MAP()

private:
    void LayoutControls(int cx, int cy);

    CVideoHost* m_pHost = nullptr;
    CMOCPlayer m_players[kPlayers];
    CHoverButton m_closeButtons[kPlayers];
    CStatic m_captions[kPlayers];
    CFont m_font;
    int m_bLaidOut = 0;
    int m_bBusy[kPlayers] = {};
};
