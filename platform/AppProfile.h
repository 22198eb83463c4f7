#pragma once
// The program's own profile, where the original keeps per-user keys in the registry
// under "Software\<registry key>\<application>": here an INI file
// <configuration folder>/<registry key>/<application>.ini read and written with the
// private-profile rules.
#include "WinTypes.h"

#include <string>
#include <string_view>
#include <vector>

class CAppProfile {
public:
    // The application name defaults to the program's file name, the key to none.
    static void SetRegistryKey(std::string_view registryKey, std::string_view appName = {});
    static std::string FileName();

    static UINT GetProfileInt(std::string_view section, std::string_view entry, int def);
    static std::string GetProfileString(std::string_view section, std::string_view entry, std::string_view def = {});
    // FALSE when the entry is missing or not a binary value.
    static BOOL GetProfileBinary(std::string_view section, std::string_view entry, std::vector<BYTE>& data);

    static BOOL WriteProfileInt(std::string_view section, std::string_view entry, int value);
    static BOOL WriteProfileString(std::string_view section, std::string_view entry, std::string_view value);
    static BOOL WriteProfileBinary(std::string_view section, std::string_view entry, const void* data, std::size_t size);
};
