#pragma once
// The making of the frame's hidden vector map: the control "VirKorbex" (id 37428, a
// disabled child without a rectangle), its map file and the version text of the road
// database for the about box.
#include <string>

#include "WinTypes.h"

class CKorbex;
class CWnd;

// Creates the control under pParent. An empty mapPath becomes the program folder
// followed by "/Map/Map.bin", and a path of this machine written with the original's
// separators gets ours; the control loads that map and versionText names the
// engine's and the map data's versions. FALSE when the control cannot be made:
// mapPath and versionText are then left as they were.
BOOL CreateHiddenKorbex(CKorbex& map, CWnd* pParent, const std::string& programFolder, std::string& mapPath,
                        std::string& versionText);
