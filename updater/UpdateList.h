#pragma once
// The update list: the files the update server offers, read from its XML document
// (every "File" element at any depth, in document order).
#include "Sync.h"
#include "UpdateItem.h"
#include "WinMessages.h"
#include "WinTypes.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CUpdateList {
public:
    // programFolder: where the files are installed (GBK, no trailing separator);
    // empty for the folder of the running program.
    explicit CUpdateList(std::string programFolder = {});
    ~CUpdateList();
    CUpdateList(const CUpdateList&) = delete;
    CUpdateList& operator=(const CUpdateList&) = delete;

    void Clear();
    // Reads the list file; the window is sent WM_ADD_PROGRAM_TO_CLOSE for each item
    // marked Execute. FALSE when the window is not one, the file does not load or is
    // not well-formed.
    BOOL Load(const char* path, HWND hWnd);
    // The same on the document's bytes; hWnd may be null (no names are sent).
    BOOL Parse(std::string_view document, HWND hWnd);
    // Keeps the items that must be installed; answers their count.
    int SelectNeeded(const std::map<std::string, std::string>& versions);
    std::uint64_t TotalLength();
    std::unique_ptr<CUpdateItem> PopFront();
    int GetCount();
    // The item at a position, for reading while no other thread changes the list.
    const CUpdateItem* GetAt(int index);

    // The target of a listed file below the program folder. FALSE (and empty paths)
    // when the name or the folder is absolute, holds "..", a drive or empty parts.
    static BOOL MakeTargetPath(const std::string& programFolder, const std::string& localPath,
                               const std::string& fileName, std::string& target, std::string& relative);

private:
    void ReadItem(const class TiXmlElement* file, const class CXmlText& text, HWND hWnd);

    CCriticalSection m_lock;
    std::vector<std::unique_ptr<CUpdateItem>> m_items;
    std::string m_strProgramFolder;
};
