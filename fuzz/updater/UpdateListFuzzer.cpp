// The update list comes from a server: any bytes must load or fail cleanly, and no
// item may ever get a target outside the program folder.
#include "UpdateList.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string folder = "/nonexistent/suite";
    CUpdateList list(folder);
    if (!list.Parse(std::string(reinterpret_cast<const char*>(data), size), nullptr)) return 0;
    for (int i = 0; i < list.GetCount(); ++i) {
        const CUpdateItem* item = list.GetAt(i);
        const std::string& target = item->m_strTargetPath;
        if (target.empty()) continue;
        if (target.compare(0, folder.size() + 1, folder + "/") != 0) std::abort();
        if (("/" + item->m_strRelativePath + "/").find("/../") != std::string::npos) std::abort();
    }
    list.SelectNeeded({{"a.dll", "1.0"}});
    list.TotalLength();
    while (list.PopFront()) {
    }
    return 0;
}
