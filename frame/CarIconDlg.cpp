/*
 * Runs the dialog in which the user picks a vehicle icon. On opening, it swaps the template's
 * combo box for an icon list, fills that list from the sample folder and colours the legend
 * buttons. The choices end up in the public members, which the caller reads after the dialog
 * closes; nothing is written back to the application object here.
 */
#include "CarIconDlg.h"

#include "GbkText.h"
#include "IconButton.h"
#include "IconComboBox.h"
#include "OrvekApp.h"
#include "Paths.h"

#include <filesystem>

namespace {

constexpr UINT IDC_ICON_LIST = 1323;
constexpr UINT IDC_SIZE_DEFAULT = 1374;
constexpr UINT IDC_DIR_FLAG = 1326;
constexpr UINT kLegendIds[6] = {1367, 1368, 1369, 1370, 1371, 1372};
// COLORREF values hold blue in the high byte and red in the low one, so 0xFF0000 is blue, 0x0080FF
// orange and 0x0000FF red.
constexpr COLORREF kLegendColors[6] = {0x00FF00, 0xFF0000, 0x0080FF, 0x00FFFF, 0x808080, 0x0000FF};

}  // namespace

BEGIN_MESSAGE_MAP(CCarIconDlg, CDialog)
    ON_BN_CLICKED(IDC_DIR_FLAG, OnDirFlag)
END_MESSAGE_MAP()

CCarIconDlg::CCarIconDlg(CWnd* pParent) : CDialog(238, pParent) {
    if (COrvekApp* app = COrvekApp::GetApp()) m_nDirFlag = app->m_nDirIcon;
}

// Defined here because the header only declares the two control classes, and unique_ptr needs the
// complete types to delete them.
CCarIconDlg::~CCarIconDlg() = default;

std::string CCarIconDlg::SampleFolder(const std::string& programFolder) {
    const bool ends = !programFolder.empty() && (programFolder.back() == '\\' || programFolder.back() == '/');
    return programFolder + (ends ? "GpsIcon\\SampleIcon\\" : "\\GpsIcon\\SampleIcon\\");
}

int CCarIconDlg::CountSampleIcons(const std::string& folder) {
    std::error_code ec;
    int count = 0;
    // With the error code passed in, a folder that cannot be opened gives an empty range and so a
    // count of 0 instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(paths::ToFsPath(folder), ec)) {
        if (entry.path().extension() == ".ico") ++count;
    }
    return count;
}

BOOL CCarIconDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    COrvekApp* app = COrvekApp::GetApp();
    // The template's combo becomes an icon list with room to drop down.
    if (CWnd* old = GetDlgItem(IDC_ICON_LIST)) {
        RECT rc {};
        old->GetWindowRect(&rc);
        ScreenToClient(&rc);
        // Style and rectangle have to be read before the old window is destroyed; the new list
        // then takes over its place and control ID.
        const DWORD style = old->GetStyle() | WS_VSCROLL;
        old->DestroyWindow();
        m_pIcons = std::make_unique<CIconComboBox>();
        m_pIcons->Create(style, RECT {rc.left, rc.top, rc.right, rc.top + 200}, this, IDC_ICON_LIST);
    }
    if (m_pIcons && app) {
        const std::string folder = SampleFolder(app->m_strAppPath);
        const int count = CountSampleIcons(folder);
        // The count serves as the upper bound of the numbers: 3 files mean sample0 to sample2, so
        // the numbering must start at 0 and have no gaps.
        for (int i = 0; i < count; ++i) m_pIcons->AddIcon(StrFormat("%ssample%d.ico", folder.c_str(), i).c_str());
        if (m_pIcons->GetCount() > 0) m_pIcons->SetCurSel(app->m_nDefIcon);
    }
    for (int i = 0; i < 6; ++i) {
        m_legend[i] = std::make_unique<CIconButton>();
        if (CWnd* button = GetDlgItem(kLegendIds[i])) m_legend[i]->SubclassWindow(button->GetSafeHwnd());
        m_legend[i]->SetInactiveBkColor(kLegendColors[i]);
    }
    m_nSizeMode = 0;
    UpdateData(FALSE);
    return TRUE;
}

void CCarIconDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Radio(pDX, IDC_SIZE_DEFAULT, m_nSizeMode);
    DDX_Check(pDX, IDC_DIR_FLAG, m_nDirFlag);
}

void CCarIconDlg::OnDirFlag() { m_nDirFlag = m_nDirFlag ? 0 : 1; }

void CCarIconDlg::OnOK() {
    m_nChosen = m_pIcons ? m_pIcons->GetCurSel() : -1;
    CDialog::OnOK();
}
