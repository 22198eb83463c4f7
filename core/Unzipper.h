#pragma once
// Opens a zip archive and writes its entries into a folder, creating the folders it
// needs and giving each file the date and time stored in the archive. Archives come
// from web servers and removable drives: an entry whose path would leave the target
// folder (a "..", an absolute path, a drive letter) or that is a symbolic link is
// refused, and nothing is written through a symbolic link inside the target.
#include "WinTypes.h"

#include <string>
#include <string_view>

struct ZipEntryInfo {
    std::string name;  // path inside the archive (GBK), every '/' replaced by '\'
    std::string comment;
    DWORD version = 0;
    DWORD versionNeeded = 0;
    DWORD flags = 0;
    DWORD method = 0;
    DWORD dosDate = 0;  // date in the high 16 bits, time in the low 16 bits
    DWORD crc = 0;
    DWORD compressedSize = 0;
    DWORD uncompressedSize = 0;
    DWORD internalAttributes = 0;
    DWORD externalAttributes = 0;
    BOOL folder = FALSE;  // bit 4 of the external attributes
};

class CUnzipper {
public:
    explicit CUnzipper(const char* archivePath = nullptr);
    virtual ~CUnzipper();
    CUnzipper(const CUnzipper&) = delete;
    CUnzipper& operator=(const CUnzipper&) = delete;

    // Closes any open archive first.
    BOOL OpenZip(const char* archivePath);
    BOOL CloseZip();
    // Every entry under the folder, in archive order; the first entry that fails ends
    // the call with FALSE. An archive without entries gives FALSE.
    BOOL UnzipTo(const char* folder);

    int GetFileCount();
    BOOL GotoFirstFile();
    BOOL GotoNextFile();
    BOOL GetFileInfo(ZipEntryInfo& info);
    // Writes the current entry under the folder: to a temporary name first, renamed
    // over the final name once complete and checked.
    BOOL UnzipFile(const char* folder);
    // Reads the current entry into memory, checked like UnzipFile; FALSE for a
    // folder, a link, a damaged entry or one larger than limit bytes.
    BOOL ReadFile(std::string& data, std::size_t limit);
    // Makes the entry of exactly that name (GBK, '\' separators) current.
    BOOL LocateFile(const std::string& name);

    static BOOL CreateFolder(std::string_view path);
    static BOOL CreateParentFolders(std::string_view filePath);
    // The DOS date and time taken as local time. Linux keeps no creation time: the
    // modification time carries it.
    static BOOL SetFileModTime(std::string_view path, DWORD dosDateTime);
    // The entry name as a relative path below the target ('/' separators), or empty
    // when the name would leave the target folder.
    static std::string SafeRelativePath(std::string_view entryName);

private:
    void* m_unzFile = nullptr;
};
