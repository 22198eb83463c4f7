/*
 * Maps control class ids to library file names in an ini file and can undo such a change.
 * ClassIdsOfLibrary finds the ids from the file name alone; Register writes them after noting the
 * old values, and Restore takes those notes to put things back. An empty library name stands for
 * "no entry" throughout, which is how LibraryOf reports a missing key and how Restore knows to
 * delete one.
 */
#include "ComponentEntries.h"

#include "GbkText.h"
#include "Log.h"
#include "Paths.h"
#include "ProfileFile.h"

namespace {

const char kSection[] = "Components";

struct KnownControl {
    const char* library;  // file name without "lib", folder and extension
    const char* classId;
};
// Names are compared whole, so "Tavlin" does not match "TavlinVer2" and the order of rows does not
// matter for finding a library.
const KnownControl kControls[] = {
    {"Korbex", "{5E8F799C-8704-4F60-9ADE-4617E32D3BAE}"},
    {"TavlinVer2", "{C6EB1B52-6DAE-4200-98E0-03C43B2E2131}"},
    {"Tavlin", "{6CDD2EFF-4C1C-4EFF-A267-D41F5EFF78E3}"},
};

// Reduces "bin/libKorbex.so.1" to "Korbex". The search for separators goes through gbk because a
// backslash byte can be the second half of a GBK character.
std::string LibraryStem(std::string_view fileName) {
    std::string name(fileName);
    std::size_t slash = gbk::FindOneOf(name, "/\\");
    while (slash != std::string::npos) {
        name.erase(0, slash + 1);
        slash = gbk::FindOneOf(name, "/\\");
    }
    // The length test keeps a file named just "lib" from becoming empty.
    if (name.size() > 3 && gbk::EqualsNoCase(name.substr(0, 3), "lib")) name.erase(0, 3);
    std::size_t dot = gbk::Find(name, '.');
    if (dot != std::string::npos) name.resize(dot);  // ".so", ".so.1", ".ocx", ".dll"
    return name;
}

}  // namespace

std::vector<std::string> CComponentEntries::ClassIdsOfLibrary(std::string_view fileName) {
    std::vector<std::string> ids;
    const std::string stem = LibraryStem(fileName);
    for (const KnownControl& control : kControls)
        if (gbk::EqualsNoCase(stem, control.library)) ids.push_back(control.classId);
    return ids;
}

std::string CComponentEntries::RegistryPath(const std::string& programFolder) {
    return paths::Join(programFolder, "components.ini");
}

// All or nothing: if one write fails, the earlier ones are undone. `previous` may be null and is
// filled only on success.
BOOL CComponentEntries::Register(const std::string& programFolder, const std::vector<std::string>& classIds,
                                  const std::string& relativeLibrary, Entries* previous) {
    // The hosts load only bare file names from the program folder; an entry they
    // would refuse is not written.
    if (relativeLibrary.empty() || gbk::FindOneOf(relativeLibrary, "/\\") != std::string::npos ||
        relativeLibrary == "." || relativeLibrary == "..") {
        CLog::LogFormat(0, "CComponentEntries::Register %s is not a file of the program folder", relativeLibrary.c_str());
        return FALSE;
    }
    const std::string file = RegistryPath(programFolder);
    Entries before;
    // Every old value is read before the first write, so an id listed twice still records what
    // stood there originally.
    for (const std::string& id : classIds) before.emplace_back(id, LibraryOf(programFolder, id));
    for (const std::string& id : classIds) {
        if (!WritePrivateProfileStdString(kSection, id, relativeLibrary, file)) {
            CLog::LogFormat(0, "CComponentEntries::Register cannot write %s to %s", id.c_str(), file.c_str());
            Restore(programFolder, before);
            return FALSE;
        }
    }
    if (previous) *previous = std::move(before);
    return TRUE;
}

BOOL CComponentEntries::Restore(const std::string& programFolder, const Entries& previous) {
    const std::string file = RegistryPath(programFolder);
    BOOL ok = TRUE;
    // Goes on after a failure so that as many entries as possible are put back; the result is
    // FALSE if any failed.
    for (const auto& [id, library] : previous) {
        BOOL done = library.empty() ? DeletePrivateProfileKey(kSection, id, file)
                                    : WritePrivateProfileStdString(kSection, id, library, file);
        if (!done) ok = FALSE;
    }
    return ok;
}

std::string CComponentEntries::LibraryOf(const std::string& programFolder, const std::string& classId) {
    return GetPrivateProfileStdString(kSection, classId, "", RegistryPath(programFolder), 1024);
}
