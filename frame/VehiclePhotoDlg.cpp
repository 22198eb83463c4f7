/*
 * Shows one vehicle photo with its plate and time, and saves the dialog's surface as a bitmap.
 * ShowPhoto drives it: it sets the caption, loads the picture and fixes the file name that OnSave
 * uses later. Cancel clears and hides the window instead of ending it, so the same dialog can
 * serve the next photo.
 */
#include "VehiclePhotoDlg.h"

#include "DC.h"
#include "JpgShowCtl.h"
#include "LayeredWindow.h"
#include "Log.h"
#include "Paths.h"
#include "ScreenCapture.h"
#include "VideoFileName.h"

namespace {
constexpr UINT IDC_PHOTO = 1352;
constexpr UINT IDC_PHOTO_TEXT = 1353;
constexpr UINT IDC_PHOTO_SAVE = 1384;
}  // namespace

BEGIN_MESSAGE_MAP(CVehiclePhotoDlg, CDialog)
    ON_WM_LBUTTONDOWN()
    ON_BN_CLICKED(IDC_PHOTO_SAVE, OnSaveClicked)
END_MESSAGE_MAP()

CVehiclePhotoDlg::CVehiclePhotoDlg(CWnd* pParent) : CDialog(288, pParent) {}

CVehiclePhotoDlg::~CVehiclePhotoDlg() = default;

std::string CVehiclePhotoDlg::CaptionText(const std::string& plate, const std::string& time) {
    return "车牌:" + plate + " 时间:" + time;
}

std::string CVehiclePhotoDlg::PhotoFileName(const std::string& plate, const std::string& time) {
    // A colon cannot stand in a Windows file name. Dropping it first turns "08:15:30" into
    // "081530", whatever SafeFileNamePart does with other characters.
    std::string clock;
    for (char c : time)
        if (c != ':') clock += c;
    return SafeFileNamePart(plate) + " " + SafeFileNamePart(clock) + ".bmp";
}

BOOL CVehiclePhotoDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The style has to come before the attributes, which are refused for a window that is not
    // layered.
    ModifyStyleEx(0, WS_EX_LAYERED);
    ::SetLayeredWindowAttributes(GetSafeHwnd(), 0, 128, LWA_ALPHA);  // stays opaque where nothing blends
    // The template's frame becomes the picture control, in the same place.
    if (CWnd* old = GetDlgItem(IDC_PHOTO)) {
        RECT rc {};
        old->GetWindowRect(&rc);
        ScreenToClient(&rc);
        old->DestroyWindow();
        m_pPicture = std::make_unique<CJpgShowCtl>();
        // On failure the pointer is null again; the methods that use the picture test it, and the
        // caption still works.
        if (!m_pPicture->Create("", WS_CHILD | WS_VISIBLE, rc, this, IDC_PHOTO)) m_pPicture.reset();
    }
    return TRUE;
}

std::string CVehiclePhotoDlg::GetCaption() const {
    std::string text;
    GetDlgItemText(IDC_PHOTO_TEXT, text);
    return text;
}

void CVehiclePhotoDlg::ShowPhoto(const std::string& url, const std::string& plate, const std::string& time) {
    // The old picture goes first, so it does not stand beside the caption of another vehicle.
    if (m_pPicture) m_pPicture->Clear();
    SetDlgItemText(IDC_PHOTO_TEXT, CaptionText(plate, time).c_str());
    m_strFileName = PhotoFileName(plate, time);
    if (m_pPicture) m_pPicture->ShowPicture(url);
}

void CVehiclePhotoDlg::ClearPhoto() {
    if (m_pPicture) m_pPicture->Clear();
    SetDlgItemText(IDC_PHOTO_TEXT, "");
}

BOOL CVehiclePhotoDlg::OnSave() {
    // No name means no photo has been shown yet, so there is nothing to save.
    if (m_strFileName.empty()) return FALSE;
    CWnd* button = GetDlgItem(IDC_PHOTO_SAVE);
    // The button's own style bit is read, not its visibility on screen, so a button that was
    // hidden before stays hidden afterwards.
    const BOOL shown = button && (button->GetStyle() & WS_VISIBLE);
    // The bitmap is taken from the whole client area, caption included, and the button would be
    // part of it.
    if (button) button->ShowWindow(SW_HIDE);
    const std::string folder = paths::DriveFolder('D');
    paths::CreateFolders(folder);
    const std::string path = paths::Join(folder, m_strFileName);
    RECT rc {};
    GetClientRect(&rc);
    CClientDC dc(this);
    CScreenCapture capture;
    const BOOL ok = capture.SaveRectToBmp(&dc, rc, path.c_str());
    if (!ok) CLog::LogString(0, "CVehiclePhotoDlg::OnSave the picture could not be written");
    // Runs after a failed write as well, so the user can try again.
    if (button && shown) button->ShowWindow(SW_SHOW);
    return ok;
}

void CVehiclePhotoDlg::OnCancel() {
    ClearPhoto();
    ShowWindow(SW_HIDE);
}

void CVehiclePhotoDlg::OnLButtonDown(UINT nFlags, CPoint point) {
    // A press anywhere drags the window, as one on a caption would.
    SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
    CDialog::OnLButtonDown(nFlags, point);
}
