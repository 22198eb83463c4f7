/*
 * Turns the XML of an update list into items and hands them out in order, with the list guarded by
 * m_lock. Load passes a file's bytes to Parse, which gathers the File elements and lets ReadItem
 * fill one item from each; MakeTargetPath works out where it goes. SelectNeeded then drops what is
 * up to date and sets the flag that TotalLength counts by, so it has to run first. PopFront
 * finally empties the list item by item.
 */
#include "UpdateList.h"

#include "GbkText.h"
#include "Log.h"
#include "Messages.h"
#include "Paths.h"
#include "XmlInput.h"
#include "UpdaterMessages.h"
#include "XmlText.h"

#include <tinyxml.h>

#include <climits>
#include <fstream>
#include <iterator>

namespace {

// A signed decimal as the list's numbers were always read: leading blanks, a sign,
// digits up to the first other character; no digits give 0. Values beyond the range
// stop at its ends.
long long ReadDecimal(const std::string& text, long long limit) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        // Tested before multiplying, so that the value never passes the limit. With limit
        // 2147483648 and 214748364 read so far, a digit 8 still fits, as (limit - 8) / 10 is
        // 214748364; a 9 gives 214748363 and the value stops at the limit.
        if (value > (limit - digit) / 10) {
            value = limit;
            break;
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

// 32 bits, from INT_MIN to INT_MAX.
std::int32_t ReadNumber(const std::string& text) {
    // The limit is one above INT_MAX so that "-2147483648" keeps its value; a positive 2147483648
    // is brought down to INT_MAX on the next line.
    const long long value = ReadDecimal(text, static_cast<long long>(INT_MAX) + 1);
    return static_cast<std::int32_t>(value > INT_MAX ? INT_MAX : value);
}

// A file's length: 64 bits, files of more than 4 GB included.
std::int64_t ReadLength(const std::string& text) { return ReadDecimal(text, LLONG_MAX); }

// Goes depth first: a File inside another File is collected too, right after the one that holds
// it. The pointers belong to the document and are good only while it lives.
void CollectFiles(const TiXmlElement* element, std::vector<const TiXmlElement*>& files) {
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (std::string_view(child->Value()) == "File") files.push_back(child);
        CollectFiles(child, files);
    }
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

// Trailing separators are cut because MakeTargetPath puts its own "/" behind the folder.
CUpdateList::CUpdateList(std::string programFolder)
    : m_strProgramFolder(programFolder.empty() ? paths::ProgramFolder() : std::move(programFolder))
 {
    while (m_strProgramFolder.size() > 1 && IsSeparator(m_strProgramFolder.back())) m_strProgramFolder.pop_back();
}

CUpdateList::~CUpdateList() { Clear(); }

void CUpdateList::Clear() {
    CAutoLock lock(m_lock);
    m_items.clear();
}

BOOL CUpdateList::Load(const char* path, HWND hWnd) {
    // Emptied before the checks, so a load that fails leaves no items of an earlier list.
    Clear();
    if (!::IsWindow(hWnd)) {
        CLog::LogString(0, "CUpdateList::Load no window to report to");
        return FALSE;
    }
    std::ifstream in(paths::ToFsPath(path ? path : ""), std::ios::binary);
    if (!in) {
        CLog::LogFormat(0, "CUpdateList::Load cannot open %s", path ? path : "");
        return FALSE;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Parse(bytes, hWnd);
}

BOOL CUpdateList::Parse(std::string_view bytes, HWND hWnd) {
    Clear();
    // Held until the last item is read, also while ReadItem sends its message: the window's
    // handler must not wait for another thread that wants this list.
    CAutoLock lock(m_lock);
    TiXmlDocument document;
    const std::string text(bytes);
    CXmlInput::Parse(document, text);
    // Checked before the first item is made: a document that breaks off half-way gives no items
    // rather than its first few.
    if (document.Error() || !document.RootElement()) {
        CLog::LogFormat(0, "CUpdateList::Parse the list is not well-formed: %s", document.ErrorDesc());
        return FALSE;
    }
    CXmlText xmlText(CXmlInput::IsUtf8(text));
    std::vector<const TiXmlElement*> files;
    CollectFiles(document.RootElement(), files);
    for (const TiXmlElement* file : files) ReadItem(file, xmlText, hWnd);
    return TRUE;
}

void CUpdateList::ReadItem(const TiXmlElement* file, const CXmlText& xmlText, HWND hWnd) {
    auto item = std::make_unique<CUpdateItem>();
    // Elements with other names are passed over, a missing one leaves the item's default, and of
    // two with one name the last counts. A flag is set by exactly "YES"; any other text clears it.
    for (const TiXmlElement* child = file->FirstChildElement(); child; child = child->NextSiblingElement()) {
        const std::string_view name = child->Value();
        const std::string value = xmlText.ElementText(child);
        if (name == "FileName") item->m_strFileName = value;
        else if (name == "FileVersion") item->m_strFileVersion = value;
        else if (name == "ProductVersion") item->m_strProductVersion = value;
        else if (name == "Length") item->m_nLength = ReadLength(value);
        else if (name == "FileDateLow") item->m_nFileDateLow = ReadNumber(value);
        else if (name == "FileDateHigh") item->m_nFileDateHigh = ReadNumber(value);
        else if (name == "InstallDir") item->m_strInstallDir = value;
        else if (name == "LocalPath") item->m_strLocalPath = value;
        else if (name == "Register") item->m_bRegister = value == "YES";
        else if (name == "ZipFile") item->m_bZipFile = value == "YES";
        else if (name == "ForceOverwrite") item->m_bForceOverwrite = value == "YES";
        else if (name == "Execute") item->m_bExecute = value == "YES";
        else if (name == "ExecutePar") item->m_strExecutePar = value;
        else if (name == "URL") item->m_strURL = value;
        else if (name == "UserName") item->m_strUserName = value;
        else if (name == "Password") item->m_strPassword = value;
        else if (name == "SHA256") item->m_strSha256 = gbk::Trim(value);
    }
    // The Windows and system folders of the original have no counterpart here: the
    // suite's libraries live in the program folder, so every file goes below it.
    if (!MakeTargetPath(m_strProgramFolder, item->m_strLocalPath, item->m_strFileName, item->m_strTargetPath,
                        item->m_strRelativePath))
        CLog::LogFormat(0, "CUpdateList::ReadItem refused the target of %s (folder %s)", item->m_strFileName.c_str(),
                        item->m_strLocalPath.c_str());
    // The name goes out in lower case and as the unpacked program: "Tool.zip" is sent as
    // "tool.exe". It is sent, not posted, because the pointer is to a local string that is gone
    // after this block; the receiver has to copy it.
    if (item->m_bExecute && hWnd) {
        std::string name = gbk::ToLower(item->m_strFileName);
        if (item->m_bZipFile)
            for (std::size_t at = gbk::Find(name, ".zip"); at != std::string::npos; at = gbk::Find(name, ".zip", at + 4))
                name.replace(at, 4, ".exe");
        ::SendMessage(hWnd, WM_ADD_PROGRAM_TO_CLOSE, reinterpret_cast<WPARAM>(name.c_str()), 0);
    }
    // An item with a refused target is kept as well. Its empty path makes NeedsInstall answer
    // TRUE, so it reaches CUpdateRun::QueueFiles, which tells the user and marks the run as not
    // wholly successful.
    m_items.push_back(std::move(item));
}

BOOL CUpdateList::MakeTargetPath(const std::string& programFolder, const std::string& localPath,
                                 const std::string& fileName, std::string& target, std::string& relative) {
    target.clear();
    relative.clear();
    auto validPart = [](const std::string& part) {
        if (part.empty() || part == "." || part == "..") return false;
        // Going byte by byte is sound for GBK: the second byte of a character is 0x40 or above, so
        // it is never taken for a control character or ':'.
        for (unsigned char c : part)
            if (c < 0x20 || c == ':') return false;  // control characters, drive letters, streams
        return true;
    };
    // The file name is one name: a separator in it would be a folder of its own.
    if (!validPart(fileName) || gbk::FindOneOf(fileName, "/\\") != std::string::npos) return FALSE;
    // Brought to one separator before the split, so that the ".." in "a\..\b" is seen as a part of
    // its own.
    std::string folder = gbk::Replace(localPath, '\\', '/');
    if (!folder.empty() && folder.front() == '/') return FALSE;
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    std::string rel;
    if (!folder.empty()) {
        for (const std::string& part : gbk::Split(folder, '/'))
            if (!validPart(part)) return FALSE;
        rel = folder + "/";
    }
    rel += fileName;
    relative = paths::MapWindowsPath(rel);
    // InstalledPath relies on the target ending with exactly this relative path; change both
    // together.
    target = programFolder + "/" + relative;
    return TRUE;
}

int CUpdateList::SelectNeeded(const std::map<std::string, std::string>& versions) {
    CAutoLock lock(m_lock);
    // The kept items stay in the list's order. The others are destroyed here, and pointers that
    // GetAt gave for them end with them.
    std::vector<std::unique_ptr<CUpdateItem>> kept;
    for (auto& item : m_items)
        if (item->NeedsInstall(versions)) kept.push_back(std::move(item));
    m_items = std::move(kept);
    return static_cast<int>(m_items.size());
}

std::uint64_t CUpdateList::TotalLength() {
    CAutoLock lock(m_lock);
    // Lengths of zero or less are left out: cast to unsigned, -1 would add nearly 2^64 to the
    // total.
    std::uint64_t total = 0;
    for (const auto& item : m_items)
        if (item->m_bNeedsInstall && item->m_nLength > 0) total += static_cast<std::uint64_t>(item->m_nLength);
    return total;
}

// The caller owns the item from here on; null says the list is empty and ends the loop in
// CUpdateRun::QueueFiles.
std::unique_ptr<CUpdateItem> CUpdateList::PopFront() {
    CAutoLock lock(m_lock);
    if (m_items.empty()) return nullptr;
    std::unique_ptr<CUpdateItem> item = std::move(m_items.front());
    m_items.erase(m_items.begin());
    return item;
}

int CUpdateList::GetCount() {
    CAutoLock lock(m_lock);
    return static_cast<int>(m_items.size());
}

// Null for a position outside the list. The item stays the list's own, and the lock is released on
// return, so the pointer must not be kept across Clear, Load or Parse.
const CUpdateItem* CUpdateList::GetAt(int index) {
    CAutoLock lock(m_lock);
    return index >= 0 && index < static_cast<int>(m_items.size()) ? m_items[index].get() : nullptr;
}
