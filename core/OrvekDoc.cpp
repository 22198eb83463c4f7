/*
 * Keeps the name and the framework's title in step: both constructors that take a title go through
 * SetTitle, as a later rename does.
 */
#include "OrvekDoc.h"

#include <cstdlib>

IMPLEMENT_DYNCREATE(COrvekDoc, CDocument)

BEGIN_MESSAGE_MAP(COrvekDoc, CDocument)
    ON_COMMAND(ID_REFRESH_VIEWS, OnRefreshViews)
END_MESSAGE_MAP()

COrvekDoc::COrvekDoc() = default;

COrvekDoc::COrvekDoc(const std::string& title) { COrvekDoc::SetTitle(title.c_str()); }

COrvekDoc::COrvekDoc(const std::string& title, const std::string& text, const std::string& posX,
                     const std::string& posY)
    : m_dPosX(std::atof(posX.c_str())), m_dPosY(std::atof(posY.c_str())), m_strText(text), m_bHasPos(1) {
    COrvekDoc::SetTitle(title.c_str());
}

COrvekDoc::~COrvekDoc() = default;

void COrvekDoc::SetTitle(LPCTSTR lpszTitle) {
    // A null title becomes an empty name, since a std::string must not be assigned a null pointer;
    // CDocument still gets the pointer unchanged.
    m_strName = lpszTitle ? lpszTitle : "";
    CDocument::SetTitle(lpszTitle);
}

BOOL COrvekDoc::OnNewDocument() { return CDocument::OnNewDocument() ? TRUE : FALSE; }

void COrvekDoc::OnCloseDocument() { CDocument::OnCloseDocument(); }

void COrvekDoc::OnRefreshViews() { UpdateAllViews(nullptr, 0, nullptr); }
