#pragma once
// Private-profile (INI) files with the behaviour the suite's settings code relies on:
// sections and keys match regardless of ASCII case; values are trimmed and lose one
// pair of enclosing quotes; reads fill a bounded buffer (cut on a character
// boundary) and fall back to a default; writes change a key in place and keep every
// other line, comment and the order; a read-only file (no write bit, even for root)
// refuses writes. Files are GBK text; their names are GBK paths (see Paths.h).
#include "WinTypes.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// section == nullptr: the section names, each ended by a zero byte, the list by a
// second one; key == nullptr: the key names of the section, likewise. Otherwise the
// value of the key, or `def` (nullptr for empty, trailing blanks removed) when the
// file, the section or the key is missing. Returns the bytes written without the
// final zero; a list that does not fit returns size - 2.
DWORD GetPrivateProfileString(const char* section, const char* key, const char* def, char* buffer,
                              DWORD size, const char* fileName);

// The value as a signed decimal number (leading digits, optional sign); `def` when
// the key is missing or its value empty.
UINT GetPrivateProfileInt(const char* section, const char* key, int def, const char* fileName);

// value == nullptr deletes the key, key == nullptr the whole section. A new key goes
// at the end of its section, a new section at the end of the file. FALSE when the
// file is read-only or cannot be written.
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* fileName);

// std::string forms of the above, with the same bounded-buffer semantics (256 bytes,
// the buffer of every settings read, unless the caller says otherwise).
std::string GetPrivateProfileStdString(std::string_view section, std::string_view key, std::string_view def,
                                       std::string_view fileName, std::size_t bufferSize = 256);
// One reading of a file for many values: the file is read once, when the snapshot
// is made, and each value answered as GetPrivateProfileStdString answers it from
// what was read then (a later change of the file is not seen).
class CProfileSnapshot {
public:
    explicit CProfileSnapshot(std::string_view fileName);
    ~CProfileSnapshot();
    CProfileSnapshot(const CProfileSnapshot&) = delete;
    CProfileSnapshot& operator=(const CProfileSnapshot&) = delete;
    std::string Get(std::string_view section, std::string_view key, std::string_view def,
                    std::size_t bufferSize = 256) const;

private:
    struct Data;
    std::unique_ptr<Data> m_data;
};
std::vector<std::string> GetPrivateProfileSectionNames(std::string_view fileName);
std::vector<std::string> GetPrivateProfileKeys(std::string_view section, std::string_view fileName);
BOOL WritePrivateProfileStdString(std::string_view section, std::string_view key, std::string_view value,
                                  std::string_view fileName);
BOOL DeletePrivateProfileKey(std::string_view section, std::string_view key, std::string_view fileName);
BOOL DeletePrivateProfileSection(std::string_view section, std::string_view fileName);

// Whether the file's read-only attribute is set (no write bit at all), and setting or
// clearing it ("config.dat" stays read-only between the program's own writes).
bool IsFileReadOnly(std::string_view fileName);
BOOL SetFileReadOnly(std::string_view fileName, bool readOnly);
