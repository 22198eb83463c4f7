#pragma once
// Menus: an item list (text, command id, check and enable state, item data,
// pop-ups) reached by an HMENU handle that stays harmless after the menu is
// destroyed. Menus come from resource data (LoadMenu) or are built at run time;
// a pop-up is shown at a point by TrackPopupMenu, which sends WM_INITMENUPOPUP and
// then the chosen command to its owner window. Items with MF_OWNERDRAW are
// measured and drawn by the owner (WM_MEASUREITEM, WM_DRAWITEM with ODT_MENU),
// or by the menu object's own MeasureItem / DrawItem when the owner does not.
#include "OwnerDrawTypes.h"
#include "WinMessages.h"

#include <string>

class CWnd;

constexpr UINT MF_INSERT = 0x0000;
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_BITMAP = 0x0004;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_MENUBARBREAK = 0x0020;
constexpr UINT MF_MENUBREAK = 0x0040;
constexpr UINT MF_HILITE = 0x0080;
constexpr UINT MF_OWNERDRAW = 0x0100;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_DEFAULT = 0x1000;
constexpr UINT MF_RADIOCHECK = 0x0200;
constexpr UINT MF_HELP = 0x4000;

constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_TOPALIGN = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_VCENTERALIGN = 0x0010;
constexpr UINT TPM_BOTTOMALIGN = 0x0020;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;
// The window menu: the owner's WM_INITMENUPOPUP says so (high word TRUE) and the
// choice goes to it as WM_SYSCOMMAND.
constexpr UINT TPM_SYSTEMMENU = 0x0200;

constexpr UINT WM_MENUSELECT = 0x011F;

class CMenu {
public:
    CMenu();
    // Destroys the menu it holds (Detach first to keep it).
    virtual ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    HMENU m_hMenu = nullptr;
    HMENU GetSafeHmenu() const { return m_hMenu; }
    operator HMENU() const { return m_hMenu; }
    // A menu object for a live handle, or null: the object that made or attached
    // it when there is one, else a wrapper (the same for the same handle, kept
    // until the menu is destroyed).
    static CMenu* FromHandle(HMENU hMenu);

    BOOL CreateMenu();
    BOOL CreatePopupMenu();
    // The menu of the resource data with this id (a bar whose items are pop-ups).
    BOOL LoadMenu(UINT nIDResource);
    // The menu and its pop-ups; their handles die.
    BOOL DestroyMenu();
    BOOL Attach(HMENU hMenu);
    HMENU Detach();

    // Items. nPosition / nIDItem is a position with MF_BYPOSITION, else a command
    // id looked up through the pop-ups too. For MF_POPUP, nIDNewItem is the HMENU.
    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
    BOOL InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
    BOOL ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
    // Removes the item; DeleteMenu also destroys its pop-up, RemoveMenu keeps it.
    BOOL DeleteMenu(UINT nPosition, UINT nFlags);
    BOOL RemoveMenu(UINT nPosition, UINT nFlags);

    UINT GetMenuItemCount() const;            // -1 (as UINT) for a dead menu
    UINT GetMenuItemID(int nPos) const;       // 0 separator, -1 pop-up or no item
    UINT GetMenuState(UINT nID, UINT nFlags) const;  // MF_ flags; for a pop-up the count in the high byte; -1 no item
    int GetMenuString(UINT nIDItem, LPTSTR lpString, int nMaxCount, UINT nFlags) const;
    int GetMenuString(UINT nIDItem, std::string& rString, UINT nFlags) const;
    CMenu* GetSubMenu(int nPos) const;
    // The previous check state (MF_CHECKED / MF_UNCHECKED), -1 when no item.
    UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck);
    BOOL CheckMenuRadioItem(UINT nIDFirst, UINT nIDLast, UINT nIDItem, UINT nFlags);
    // The previous state (MF_ENABLED, MF_GRAYED, MF_DISABLED), -1 when no item.
    UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable);
    BOOL SetMenuDefaultItem(UINT uItem, BOOL fByPos = FALSE);
    UINT GetMenuDefaultItem(UINT fByPos) const;  // -1 none
    std::uintptr_t GetMenuItemData(UINT uItem, BOOL fByPos) const;
    BOOL SetMenuItemData(UINT uItem, std::uintptr_t data, BOOL fByPos);

    // Shows the pop-up at the screen point and waits until it closes. Before it
    // shows, the owner gets WM_INITMENUPOPUP for it and for each sub-menu when it
    // opens, so update handlers can set the states. The chosen command goes to the
    // owner as WM_COMMAND (posted, so it runs after the menu closed) unless
    // TPM_RETURNCMD asks for it as the answer. Answers TRUE / the command, 0 when
    // nothing was chosen.
    BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect = nullptr);

    // The owner-draw hook for items the owner window leaves alone.
    virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

private:
    void Remember();
    void Forget();
    bool m_bOwns = false;
};

// The pop-up TrackPopupMenu shows closes itself after this call with the command
// given (0: nothing chosen). For tests and for code that must close a menu that is
// open, e.g. when its window goes away.
void EndMenu(UINT nCommand = 0);
BOOL IsMenu(HMENU hMenu);
BOOL DestroyMenu(HMENU hMenu);

class CCmdTarget;
// The update-command-UI pass over a pop-up's items: each command item's update
// handler in pTarget's routing sets its enable and check state (and text).
void AfxUpdateMenuCmdUI(CMenu* pPopup, CCmdTarget* pTarget, BOOL bDisableIfNoHandler = TRUE);
