#pragma once
// "config_item.dat": which columns of the list views are shown. One section per
// view; the n-th key of a section belongs to column n, its value "1" (shown) or "0".
#include <string>

class CColumnChoice {
public:
    // The file in a program folder.
    static std::string FilePath(const std::string& programFolder);
    // At start a column shows only when its value is exactly "1".
    static bool IsShownAtStart(const std::string& file, const char* section, const char* key);
    // A command reads the value as a number: 1 is shown.
    static bool IsShown(const std::string& file, const char* section, const char* key);
    // Flips the column and writes the file at once; answers whether it is now shown.
    static bool Toggle(const std::string& file, const char* section, const char* key);
};
