#pragma once
// Dialog templates, menus, string tables and accelerators, kept as data files
// ("*.rc", UTF-8, in the program folder's resources/ folder) in the resource
// script's own notation:
//
//   STRINGTABLE BEGIN 57345 "就绪" END
//   129 MENU BEGIN POPUP "文件(&F)" BEGIN MENUITEM "退出(&X)", 57665, GRAYED END END
//   221 DIALOG 0, 0, 239, 151  STYLE 0x80C800C0  CAPTION "登录"  FONT 9, "宋体"
//   BEGIN CONTROL "登录", 1, "Button", 0x50010001, 10, 20, 50, 14 END
//   129 ACCELERATORS BEGIN 0x4E, 57600, VIRTKEY, CONTROL END
//
// Texts are handed out in GBK. Everything is read once, on first use; a file that
// does not parse is logged and skipped whole, so one bad file never leaves half a
// dialog behind.
#include "WinMessages.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct DialogItemTemplate {
    UINT nID = 0;
    std::string strClass;  // "Button", "Edit", "Static", "ComboBox", "SysTreeView32" ...
    std::string strText;
    DWORD dwStyle = 0;
    DWORD dwExStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
};

struct DialogTemplate {
    UINT nID = 0;
    DWORD dwStyle = 0;
    DWORD dwExStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    std::string strCaption;
    std::string strFaceName;  // empty: the system font
    WORD wPointSize = 0;
    std::vector<DialogItemTemplate> items;
};

// A menu item: MF_POPUP items hold children, MF_SEPARATOR items nothing.
struct MenuItemTemplate {
    UINT nFlags = 0;  // MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_CHECKED, MF_MENUBARBREAK ...
    UINT nID = 0;
    std::string strText;
    std::vector<MenuItemTemplate> children;
};

struct ACCEL {
    BYTE fVirt;  // FVIRTKEY, FSHIFT, FCONTROL, FALT
    WORD key;
    WORD cmd;
};
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;

class CResourceData {
public:
    CResourceData();
    ~CResourceData();
    CResourceData(const CResourceData&) = delete;
    CResourceData& operator=(const CResourceData&) = delete;

    // The program's resources: every "*.rc" of <program folder>/resources, read on
    // first use, in file-name order (a later definition of an id replaces an earlier one).
    static CResourceData& Get();
    // Reads them now when the folder is there (a start reads them ahead on a thread of
    // its own, while the application object is made); nothing otherwise.
    static void ReadAhead();

    // Reads one script (UTF-8). FALSE, logged with the name and line, when it does
    // not parse; nothing of it is kept then.
    BOOL LoadText(const std::string& utf8Text, const std::string& name);
    BOOL LoadFile(const std::string& path);
    // Every *.rc of the folder; FALSE when the folder is missing or a file failed.
    BOOL LoadFolder(const std::string& folder);
    void Clear();

    const DialogTemplate* FindDialog(UINT nID) const;
    const std::vector<MenuItemTemplate>* FindMenu(UINT nID) const;
    const std::vector<ACCEL>* FindAccelerators(UINT nID) const;
    BOOL FindString(UINT nID, std::string& text) const;

    struct Tables;  // the reader's own

private:
    std::unique_ptr<Tables> m_pTables;
};

// A string of the string table (GBK): the length copied (without the terminating
// zero, cut to fit nBufferMax - 1 bytes, never inside a character), 0 when absent.
int LoadString(UINT nID, LPTSTR lpBuffer, int nBufferMax);
// The string, or empty when absent.
std::string AfxLoadString(UINT nID);

// Accelerator tables by resource id. HACCEL is the table's resource id.
struct HACCEL__;
using HACCEL = HACCEL__*;
HACCEL LoadAccelerators(UINT nID);
// A WM_KEYDOWN / WM_SYSKEYDOWN matching an entry (with exactly its Shift, Control
// and Alt state) sends WM_COMMAND (id, 1) to hWnd and answers TRUE.
int TranslateAccelerator(HWND hWnd, HACCEL hAccel, MSG* pMsg);
