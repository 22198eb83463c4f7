/*
 * Moves four settings between edit boxes and control properties, counts live pages and hands class
 * registration to the component registry.
 */
#include "KorbexPropPage.h"

#include "ComponentRegistry.h"

IMPLEMENT_DYNCREATE(CKorbexPropPage, COlePropertyPage)

std::atomic<int> CKorbexPropPage::s_nLive {0};

CKorbexPropPage::CKorbexPropPage() : COlePropertyPage(200, 200) { ++s_nLive; }

CKorbexPropPage::~CKorbexPropPage() { --s_nLive; }

void CKorbexPropPage::DoDataExchange(CDataExchange* pDX) {
    // On loading, the property must be fetched before DDX_Text fills the box; on saving, the write
    // waits for DDP_PostProcessing, after the boxes are read.
    DDP_Text(pDX, 201, m_strHostName, "HostName");
    DDX_Text(pDX, 201, m_strHostName);
    DDP_Text(pDX, 204, m_strMapFile, "MapFile");
    DDX_Text(pDX, 204, m_strMapFile);
    DDP_Text(pDX, 202, m_nPort, "Port");
    DDX_Text(pDX, 202, m_nPort);
    DDP_Text(pDX, 203, m_strURL, "URL");
    DDX_Text(pDX, 203, m_strURL);
    DDP_PostProcessing(pDX);
}

BOOL CKorbexPropPage::UpdateRegistry(BOOL bRegister, const char* pszLibraryFile) {
    return bRegister ? CComponentRegistry::Register(kClassId, pszLibraryFile) : CComponentRegistry::Unregister(kClassId);
}
