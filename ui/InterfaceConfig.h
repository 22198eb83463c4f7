#pragma once
// "interface.xml" in the program folder: which toolbar buttons the user interface
// shows, in file order.
#include "WinTypes.h"

#include <string>
#include <vector>

class TiXmlDocument;

class CInterfaceConfig {
public:
    // The file is the program folder's "interface.xml".
    CInterfaceConfig();
    virtual ~CInterfaceConfig() = default;

    // Parses the file and fills the list. A missing or malformed file is reported
    // ("载入interface.xml失败，请确保文件存在") and gives FALSE, the list unchanged.
    BOOL Load();
    // Empties the list, then takes the name of every shown "TBButton" of the first
    // "toolbar" element under the root.
    void LoadToolbar(const TiXmlDocument& document);

    std::vector<std::string> m_vecToolbarButtons;
    std::string m_strPath;
};
