#pragma once
// "查找路名" (dialog 169): a position typed in degrees, minutes and seconds or as
// one number each, named by the frame's hidden vector map.
#include "Dialog.h"

#include <string>

class CMainFrame;

class CFindRoadDlg : public CDialog {
public:
    explicit CFindRoadDlg(CMainFrame* pFrame);

    // ddmm.mmmm of degrees, minutes and seconds: the seconds become four digits of
    // a minute's fraction (121, 30, 5 give 12130.0833; 121, 30, 60 give 12131).
    static double ToDegreeMinutes(int degrees, int minutes, int seconds);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // "查找": the dialog stays open.
    void OnOK() override;
    afx_msg void OnDegreeFormat();
    afx_msg void OnNumberFormat();

    int m_nFormat = 0;  // 0 degrees/minutes/seconds, 1 one number each
    int m_nLonDegree = 0, m_nLonMinute = 0, m_nLonSecond = 0;
    int m_nLatDegree = 0, m_nLatMinute = 0, m_nLatSecond = 0;
    double m_dLongitude = 0;
    double m_dLatitude = 0;
    std::string m_strResult;

protected:
    // The frame's road name of a position; replaceable where no frame is.
    virtual std::string LookUp(double longitude, double latitude);
    DECLARE_MESSAGE_MAP()

private:
    void ShowFormat();
    void SetFormat(int format);
    CMainFrame* m_pFrame;
};
