/*
 * Edits three colours held in the application object: OnInitDialog copies them into picker buttons
 * and OnOK copies them back, then has the main window redraw. The buttons exist only from
 * OnInitDialog on, so ColorButton gives null before that.
 */
#include "InfoBoxColorDlg.h"

#include "ColorPickerButton.h"
#include "OrvekApp.h"
#include "WinApp.h"
#include "ClientMessages.h"

namespace {
constexpr UINT kButtons[3] = {1342, 1343, 1344};
}  // namespace

CInfoBoxColorDlg::CInfoBoxColorDlg(CWnd* pParent) : CDialog(282, pParent) {}

// Defined here, where CColorPickerButton is complete, as the unique_ptr members require.
CInfoBoxColorDlg::~CInfoBoxColorDlg() = default;

CColorPickerButton* CInfoBoxColorDlg::ColorButton(int index) {
    return index >= 0 && index < 3 ? m_buttons[static_cast<std::size_t>(index)].get() : nullptr;
}

BOOL CInfoBoxColorDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    for (std::size_t i = 0; i < 3; ++i) {
        m_buttons[i] = std::make_unique<CColorPickerButton>();
        // The button object takes over the template's control, which keeps its place and ID.
        if (CWnd* item = GetDlgItem(kButtons[i])) m_buttons[i]->SubclassWindow(item->m_hWnd);
    }
    if (COrvekApp* app = COrvekApp::GetApp()) {
        m_buttons[0]->SetColor(app->m_crWndBk);
        m_buttons[1]->SetColor(app->m_crFontBk);
        m_buttons[2]->SetColor(app->m_crFont);
        // A see-through box has no background to colour.
        m_buttons[0]->EnableWindow(app->m_nColorMode != 0);
    }
    return TRUE;
}

void CInfoBoxColorDlg::OnOK() {
    if (COrvekApp* app = COrvekApp::GetApp()) {
        app->m_crWndBk = m_buttons[0]->GetColor();
        app->m_crFontBk = m_buttons[1]->GetColor();
        app->m_crFont = m_buttons[2]->GetColor();
    }
    CDialog::OnOK();
    // Sent only after the new colours are stored, since SendMessage returns when the redraw
    // message has been handled.
    if (CWnd* main = AfxGetMainWnd()) main->SendMessage(WM_REDRAW_CAR_VIEWS, 0, 0);
}
