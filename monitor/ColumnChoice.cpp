/*
 * Reads and flips the column flags straight in the profile file, with nothing cached between
 * calls. A missing key counts as hidden in both readings, so its first Toggle writes "1".
 */
#include "ColumnChoice.h"

#include "Paths.h"
#include "ProfileFile.h"

std::string CColumnChoice::FilePath(const std::string& programFolder) {
    return paths::Join(programFolder, "config_item.dat");
}

// Compares the text itself: "01" is hidden here, though IsShown reads it as 1.
bool CColumnChoice::IsShownAtStart(const std::string& file, const char* section, const char* key) {
    return GetPrivateProfileStdString(section, key, "", file) == "1";
}

bool CColumnChoice::IsShown(const std::string& file, const char* section, const char* key) {
    return GetPrivateProfileInt(section, key, 0, file.c_str()) == 1;
}

bool CColumnChoice::Toggle(const std::string& file, const char* section, const char* key) {
    const bool shown = !IsShown(file, section, key);
    WritePrivateProfileString(section, key, shown ? "1" : "0", file.c_str());
    return shown;
}
