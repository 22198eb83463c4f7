#pragma once
// The suite's component registry, "components.ini" in the program folder: section
// [Components], one key per class id ("{...}"), the value the library's file name
// in the program folder (hosts load nothing from elsewhere, so a library in a
// sub-folder cannot be registered). Hosts create controls by class id through it.
//
// Registering never loads the library: the class ids of the suite's controls are
// known here by the library's name, so a downloaded file is never run to ask it.
#include "WinTypes.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CComponentEntries {
public:
    using Entries = std::vector<std::pair<std::string, std::string>>;  // class id, library (empty: none)

    // The class ids of the controls a library of this file name holds ("Korbex.ocx",
    // "libKorbex.so" ...); empty for a library that is none of the suite's controls.
    static std::vector<std::string> ClassIdsOfLibrary(std::string_view fileName);
    static std::string RegistryPath(const std::string& programFolder);
    // Maps every class id to the library; `previous` receives what stood there before.
    static BOOL Register(const std::string& programFolder, const std::vector<std::string>& classIds,
                         const std::string& relativeLibrary, Entries* previous);
    // Puts back what Register replaced (empty values are removed).
    static BOOL Restore(const std::string& programFolder, const Entries& previous);
    // The library registered for a class id, empty when none.
    static std::string LibraryOf(const std::string& programFolder, const std::string& classId);
};
