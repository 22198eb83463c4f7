#pragma once
// What the geo tools need of the control that carries them: its coordinate
// conversions and pan, repainting, the mouse, the label edit beside the current
// object, and the file dialogs and question of the snapshot, save, load and clean
// tools. The control implements it; the tests put a model behind it.
#include "WinGeometry.h"
#include "WinTypes.h"

#include <string>

class CGeoToolHost {
public:
    virtual ~CGeoToolHost() = default;

    virtual double getLngbyViewX(short x) = 0;
    virtual double getLatbyViewY(short y) = 0;
    virtual LONG getXbyLng(double lng) = 0;
    virtual LONG getYbyLat(double lat) = 0;
    virtual double getLngbyX(LONG x) = 0;
    virtual double getLatbyY(LONG y) = 0;
    virtual short getZoom() = 0;
    virtual void Move(short dx, short dy) = 0;

    virtual void Repaint() = 0;
    virtual void RepaintRect(const RECT& rect) = 0;
    // The cursor in view pixels (its screen position minus the window's corner).
    virtual POINT MousePosition() = 0;
    virtual SIZE ViewSize() = 0;
    virtual void SetHandCursor() = 0;

    // The label edit: a child edit of the control, made when first needed.
    virtual std::string LabelEditText() = 0;
    virtual void SetLabelEditText(const std::string& text) = 0;
    virtual void ShowLabelEdit(int x, int y, int width, int height) = 0;
    virtual void HideLabelEdit() = 0;
    virtual void FocusLabelEdit() = 0;

    // A file chosen in a save-as (asking before it overwrites) or open dialog with
    // the filter ("text|*.ext||"); FALSE when the user cancelled.
    virtual BOOL ChooseFile(BOOL open, const char* filter, std::string& path) = 0;
    // The clean question; TRUE for yes.
    virtual BOOL AskToClean(const char* question) = 0;
    // Writes what the window shows into a 32-bit BMP file.
    virtual BOOL SaveWindowAsBMP(const std::string& path) = 0;
};
