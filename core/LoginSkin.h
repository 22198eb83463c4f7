#pragma once
// The login dialogs' layout table: which dialog template a skin layout uses and
// where the version text sits on it, plus the painting shared by the login and
// switch-user dialogs.
#include "WinGeometry.h"
#include "WinTypes.h"

#include <map>
#include <string>

class CBitmap;
class CDC;

class CLoginSkin {
public:
    CLoginSkin();
    // The template of the layout [LOGINCONFIG] IMAGETYPE names: "SMALL" (also when
    // empty) 221, "MIDDLE" 266, "BIG" 148; 0 for a name not in the table.
    WORD GetDialogId() const;
    WORD GetDialogId(const std::string& layout) const;
    void GetVersionTextPos(int& x, int& y) const;
    void GetVersionTextPos(const std::string& layout, int& x, int& y) const;

private:
    std::map<std::string, WORD> m_mapLayouts;
};

// "%d.%02d" with one trailing zero of the minor part dropped ("3.0", "3.05").
std::string FormatLoginVersion(BYTE major, BYTE minor);

// Paints the skin stretched over the client rectangle and the version text on it.
// 0 when the skin cannot be loaded (logged); the caller then erases normally.
int DrawLoginBackground(const CLoginSkin& skin, CDC* pDC, CBitmap& bitmap, const RECT& client);
