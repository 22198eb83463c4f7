/*
 * Looks up the road name for a typed position. The two radio buttons switch between two sets of
 * edit fields, and both sets stay bound to members whichever is visible. OnOK reads the fields,
 * brings degrees, minutes and seconds into one number per axis if that format is active, and puts
 * the name from LookUp into the result field. SetFormat clears the result, so a name never stays
 * beside fields of the other format.
 */
#include "FindRoadDlg.h"

#include "MainFrame.h"
#include "WinApp.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kDegreeFormat = 1250;
constexpr int kNumberFormat = 1251;
constexpr int kLonDegree = 1252, kLonMinute = 1253, kLonSecond = 1254;
constexpr int kLatDegree = 1261, kLatMinute = 1263, kLatSecond = 1265;
constexpr int kLongitude = 1248, kLatitude = 1249, kResult = 1247;
// The degree/minute/second edits and their labels.
constexpr int kDegreeControls[] = {kLonDegree, kLonMinute, kLonSecond, kLatDegree, kLatMinute, kLatSecond,
                                   1255,       1256,       1257,       1258,       1259,       1260};

}  // namespace

BEGIN_MESSAGE_MAP(CFindRoadDlg, CDialog)
    ON_BN_CLICKED(kDegreeFormat, OnDegreeFormat)
    ON_BN_CLICKED(kNumberFormat, OnNumberFormat)
END_MESSAGE_MAP()

CFindRoadDlg::CFindRoadDlg(CMainFrame* pFrame) : CDialog(169, pFrame), m_pFrame(pFrame) {}

// 45 seconds become 45 * 10000 / 60 = 7500, so 121, 30, 45 gives the text "12130.7500" and then
// that number. The two-digit minutes matter: 121 and 5 must give 12105, not 1215.
double CFindRoadDlg::ToDegreeMinutes(int degrees, int minutes, int seconds) {
    // 60 seconds are a whole minute, not ".10000" of one.
    const int fraction = seconds * 10000 / 60;
    char text[64];
    std::snprintf(text, sizeof text, "%d%02d.%04d", degrees, minutes + fraction / 10000, fraction % 10000);
    return std::strtod(text, nullptr);
}

BOOL CFindRoadDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_nFormat = 0;
    UpdateData(FALSE);
    ShowFormat();
    return TRUE;
}

void CFindRoadDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Radio(pDX, kDegreeFormat, m_nFormat);
    const struct {
        int id;
        int& value;
        int most;
    } parts[] = {{kLonDegree, m_nLonDegree, 360}, {kLonMinute, m_nLonMinute, 60}, {kLonSecond, m_nLonSecond, 60},
                 {kLatDegree, m_nLatDegree, 360}, {kLatMinute, m_nLatMinute, 60}, {kLatSecond, m_nLatSecond, 60}};
    // Each range check directly follows the transfer of its own field, as MFC's DDV routines
    // expect. Fields of the hidden format are checked too.
    for (const auto& part : parts) {
        DDX_Text(pDX, part.id, part.value);
        DDV_MinMaxInt(pDX, part.value, 0, part.most);
    }
    DDX_Text(pDX, kLongitude, m_dLongitude);
    DDV_MinMaxDouble(pDX, m_dLongitude, 0, 999999999999.9);
    DDX_Text(pDX, kLatitude, m_dLatitude);
    DDV_MinMaxDouble(pDX, m_dLatitude, 0, 9999999999.9);
    DDX_Text(pDX, kResult, m_strResult);
}

void CFindRoadDlg::ShowFormat() {
    const int degrees = m_nFormat == 0 ? SW_SHOW : SW_HIDE;
    const int numbers = m_nFormat == 0 ? SW_HIDE : SW_SHOW;
    for (int id : kDegreeControls)
        if (CWnd* w = GetDlgItem(id)) w->ShowWindow(degrees);
    for (int id : {kLongitude, kLatitude})
        if (CWnd* w = GetDlgItem(id)) w->ShowWindow(numbers);
}

void CFindRoadDlg::OnDegreeFormat() { SetFormat(0); }
void CFindRoadDlg::OnNumberFormat() { SetFormat(1); }

void CFindRoadDlg::SetFormat(int format) {
    m_strResult.clear();
    // The control is emptied as well as the member, because UpdateData(TRUE) below reads the
    // control back and would otherwise restore the old name.
    SetDlgItemText(kResult, "");
    m_nFormat = format;
    ShowFormat();
    UpdateData(TRUE);
}

void CFindRoadDlg::OnOK() {
    // A field that fails its transfer or range check ends the attempt here, before any lookup.
    if (!UpdateData(TRUE)) return;
    double longitude = m_dLongitude;
    double latitude = m_dLatitude;
    if (m_nFormat == 0) {
        longitude = ToDegreeMinutes(m_nLonDegree, m_nLonMinute, m_nLonSecond);
        latitude = ToDegreeMinutes(m_nLatDegree, m_nLatMinute, m_nLatSecond);
    }
    // Both values must be above 0.0001, so leaving either axis at 0 brings up the message instead
    // of a lookup. In the number format the values are passed on as typed.
    if (longitude > 0.0001 && latitude > 0.0001)
        m_strResult = LookUp(longitude, latitude);
    else
        AfxMessageBox("查询的经纬度有错，请确认后重试！", MB_OK);
    UpdateData(FALSE);
}

std::string CFindRoadDlg::LookUp(double longitude, double latitude) {
    return m_pFrame ? m_pFrame->GetRoadName(longitude, latitude, 1) : std::string();
}
