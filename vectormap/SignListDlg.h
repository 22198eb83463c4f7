#pragma once
// Dialog 258 "标志物": lists the signs of a list, by name and category (mode 1) or by
// a rectangle of map units (any other mode), and lets the user choose one. A double
// click shows the sign on the map (WM_MAP_SHOW_SIGN to the notify window) and keeps
// the dialog open; OK chooses without showing.
#include <list>
#include <memory>
#include <string>

#include "Dialog.h"
#include "ImageList.h"
#include "MapCoords.h"
#include "MapRecords.h"

class CSignListDlg : public CDialog {
public:
    CSignListDlg(std::list<CMapSign>& signs, const ViewRect& rect, const std::string& text, int category, int mode,
                 CWnd* pNotify, CWnd* pParent = nullptr);
    // The images of the list, category n at n - 1 (categories 9 and 10 as this list
    // has always shown them, each with the other's map icon).
    using IconSource = CBitmap* (*)(void* owner, int category);
    // The category pictures of the list and the dialog's big icon.
    void SetIcons(IconSource source, void* owner, HICON hBigIcon = nullptr);
    CMapSign m_chosen;
    bool m_bChosen = false;
    // Whether a sign is listed (mode 1: its category and the keyword match).
    bool Listed(CMapSign& sign) const;
    void FillList();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnDblClk(NMHDR* pNotifyStruct, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()

private:
    CMapSign* SelectedSign();
    std::list<CMapSign>& m_signs;
    ViewRect m_rect;
    std::string m_strText;
    int m_nCategory;
    int m_nMode;
    CWnd* m_pNotify;
    CImageList m_images;
    IconSource m_iconSource = nullptr;
    HICON m_hBigIcon = nullptr;
    void* m_pIconOwner = nullptr;
};
