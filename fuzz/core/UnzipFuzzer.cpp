// Arbitrary archives unpacked into a private folder; nothing may land outside it.
#include "Unzipper.h"

#include "FuzzTemp.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzTemp temp;
    std::string archive = temp.Write("input.zip", data, size);
    temp.Clear("out");
    CUnzipper unzipper;
    if (unzipper.OpenZip(archive.c_str())) {
        unzipper.UnzipTo(temp.Path("out/target").c_str());
        for (BOOL more = unzipper.GotoFirstFile(); more; more = unzipper.GotoNextFile()) {
            ZipEntryInfo info;
            unzipper.GetFileInfo(info);
        }
    }
    // A refused name must never have been written beside the target.
    std::error_code ec;
    for (auto& entry : std::filesystem::directory_iterator(temp.Path("out"), ec))
        if (entry.path().filename() != "target") std::abort();
    return 0;
}
