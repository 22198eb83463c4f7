// Orvek's command line: "user&" with the password from a file only its owner reads.
#include "CommandLineInput.h"
#include "OrvekApp.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static COrvekApp app;
    const std::vector<std::string> words = FuzzCommandLine({reinterpret_cast<const char*>(data), size});
    app.m_args = {"Orvek", "--password-file", FuzzFolder().Path("password")};
    app.m_args.insert(app.m_args.end(), words.begin(), words.end());
    std::string user, password;
    BOOL refused = FALSE;
    app.GetCommandLineLogin(user, password, refused);
    return 0;
}
