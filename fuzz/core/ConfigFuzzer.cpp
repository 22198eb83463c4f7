// "config.dat" as Orvek reads it at start and after a user switch: every number,
// count and list of its sections converted from any text.
#include "OrvekApp.h"

#include "FuzzFiles.h"
#include "WinApp.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static COrvekApp& app = []() -> COrvekApp& {
        auto* orvek = new COrvekApp;
        orvek->m_InterfaceConfig.m_strPath =
            WriteFuzzFile("interface.xml", "<root><toolbar><TBButton name=\"a\" show=\"true\"/></toolbar></root>");
        orvek->m_strAppPath = FuzzFolder().Path("");
        orvek->m_strConfigFile = "config.dat";
        // A box would wait for a user.
        AfxSetMessageBoxHook([](const std::string&, const std::string&, UINT) { return IDOK; });
        return *orvek;
    }();
    WriteFuzzFile("config.dat", {reinterpret_cast<const char*>(data), size});
    app.LoadConfig(TRUE);
    return 0;
}
