/*
 * Reads from an XML file which toolbar buttons to show. Load parses the file as GBK and passes the
 * document to LoadToolbar, which rebuilds the list of names.
 */
#include "InterfaceConfig.h"

#include "Log.h"
#include "WinApp.h"
#include "Paths.h"
#include "XmlInput.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstring>

CInterfaceConfig::CInterfaceConfig() : m_strPath(paths::Join(paths::ProgramFolder(), "interface.xml")) {}

BOOL CInterfaceConfig::Load() {
    TiXmlDocument document;
    if (!CXmlInput::LoadFileAsGbk(document, m_strPath)) {
        CLog::LogFormat(0, "CInterfaceConfig::Load 载入interface.xml失败，请确保文件存在 (%s: %s)", m_strPath.c_str(),
                        document.ErrorDesc());
        AfxMessageBox("载入interface.xml失败，请确保文件存在", MB_OK);
        return FALSE;
    }
    // A file that parses but has no toolbar still counts as loaded and leaves the list empty.
    LoadToolbar(document);
    return TRUE;
}

void CInterfaceConfig::LoadToolbar(const TiXmlDocument& document) {
    m_vecToolbarButtons.clear();
    const TiXmlElement* root = document.FirstChildElement();
    const TiXmlElement* toolbar = root ? root->FirstChildElement("toolbar") : nullptr;
    if (!toolbar) return;
    for (const TiXmlElement* button = toolbar->FirstChildElement("TBButton"); button;
         button = button->NextSiblingElement("TBButton")) {
        const char* name = button->Attribute("name");
        const char* show = button->Attribute("show");
        // Just these two spellings show a button: "True", "1" or a missing attribute hides it. A
        // shown button without a name adds an empty string.
        if (show && (std::strcmp(show, "true") == 0 || std::strcmp(show, "TRUE") == 0))
            m_vecToolbarButtons.push_back(name ? name : "");
    }
}
