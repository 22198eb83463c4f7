#pragma once
// The one document class of Orvek: every MDI window has one. It holds what its
// window is about: a copy of one vehicle record, a name that is also the window
// title, and for the multi-vehicle map window a position and a text. It reads and
// writes no files.
#include "CarInfo.h"
#include "Document.h"

#include <string>

constexpr UINT ID_REFRESH_VIEWS = 1126;

class COrvekDoc : public CDocument {
    DECLARE_DYNCREATE(COrvekDoc)
public:
    COrvekDoc();
    explicit COrvekDoc(const std::string& title);
    COrvekDoc(const std::string& title, const std::string& text, const std::string& posX, const std::string& posY);
    ~COrvekDoc() override;

    void SetTitle(LPCTSTR lpszTitle) override;
    BOOL OnNewDocument() override;
    void OnCloseDocument() override;
    CCarInfo* GetCarInfo() { return &m_CarInfo; }

    CCarInfo m_CarInfo;
    std::string m_strName;
    double m_dPosX = 0;
    double m_dPosY = 0;
    std::string m_strText;
    BYTE m_bHasPos = 0;

protected:
    void OnRefreshViews();
    DECLARE_MESSAGE_MAP()
};
