// Settings files are edited by hand and copied between machines: any bytes must
// read without a crash, and a write must keep every line it did not change.
#include "GbkText.h"
#include "ProfileFile.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>
#include <random>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 8192) return 0;  // a settings file is small
    static const std::string file = "/tmp/orvek-fuzz-profile-" + std::to_string(std::random_device{}()) + ".ini";
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;

    char buffer[64];
    GetPrivateProfileString(nullptr, nullptr, "", buffer, sizeof buffer, file.c_str());
    // Every read parses the whole file again: a few sections and keys show the
    // lookups, and more would only repeat the parse.
    int sections = 0, keys = 0;
    for (const std::string& section : GetPrivateProfileSectionNames(file)) {
        if (++sections > 4) break;
        for (const std::string& key : GetPrivateProfileKeys(section, file)) {
            if (++keys > 8) break;
            GetPrivateProfileString(section.c_str(), key.c_str(), "", buffer, 7, file.c_str());
            GetPrivateProfileInt(section.c_str(), key.c_str(), 0, file.c_str());
        }
    }
    std::string name = bytes.substr(0, bytes.size() % 9);
    WritePrivateProfileStdString(name, name, bytes.substr(bytes.size() / 2), file);
    if (!name.empty() && name.find_first_of("\r\n]") == std::string::npos &&
        name.find_first_not_of(" \t") == 0 && name.find_last_not_of(" \t") == name.size() - 1 &&
        name.front() != '[' && name.front() != ';' && name.find('=') == std::string::npos &&
        !gbk::IsLeadByte(static_cast<unsigned char>(name.back()))) {
        // (A name ending in a lone lead byte is not GBK text: with the ']' after it
        // it reads as one double-byte character, as on the original.)
        // The key just written is found again.
        std::vector<std::string> keys = GetPrivateProfileKeys(name, file);
        bool found = false;
        for (const std::string& key : keys) found = found || gbk::EqualsNoCase(key, name);
        if (!found) __builtin_trap();
    }
    std::remove(file.c_str());
    return 0;
}
