#pragma once
// TavlinVer2's drawing tools: the toolbar of nine tools in the top-left corner
// (move, measure, mark, line, area, snapshot, save, load, clean), the mouse rules
// that place, pick, drag and delete points, the label edit beside the current
// object, and the dialogs of the action tools. The control offers it every left
// button and move message first and lets it draw last.
#include "GeoDocument.h"
#include "WinGeometry.h"
#include "WinTypes.h"

#include <string>

class CDC;
class CGeoObject;
class CGeoToolHost;
class CTavlinArt;

class CGeoToolManager {
public:
    static constexpr int kToolCount = 9;
    enum : int { kMove = 0, kMeasure = 1, kMark = 2, kLine = 3, kArea = 4, kSnapshot = 5, kSave = 6, kLoad = 7, kClean = 8 };
    static constexpr int kLeft = 15, kTop = 15, kPitch = 32, kBarHeight = 30;
    static const char* const kCleanQuestion;

    CGeoToolManager(CGeoToolHost& host, CTavlinArt* art);

    void Draw(CDC& dc, int width, int height);
    BOOL OnLButtonDown(UINT flags, int x, int y);
    BOOL OnLButtonUp(UINT flags, int x, int y);
    BOOL OnMouseMove(UINT flags, int x, int y);
    BOOL OnLButtonDblClk(UINT flags, int x, int y);
    void SetToolFlag(short flags);
    BOOL SaveMapAsBMP(const std::string& path);
    BOOL SaveGeo(const std::string& path);
    BOOL LoadGeo(const std::string& path);
    void Clean();
    BOOL CleanWithConfirm();
    // The label edit lost the focus: its text goes to the attached object.
    void OnLabelEditKillFocus();

    static const char* ToolName(int tool);
    static UINT ToolIcon(int tool);
    static UINT CursorIcon(int tool);  // 0: none

    int CurrentTool() const { return m_currentTool; }
    int VisibleCount() const { return m_visibleCount; }
    bool Expanded() const { return m_expanded; }
    RECT HitRect() const { return m_hitRect; }
    CGeoObject* CurrentObject() const { return m_currentObject; }
    CGeoDocument& Document() { return m_document; }
    // The tool at a toolbar column: the column-th visible tool, or the column itself.
    int ToolAtColumn(int column) const;

private:
    void SetCurrentObject(CGeoObject* object);
    void StoreLabel();
    void Collapse();
    void RepaintStrip(int bottom);
    void AddPoint(LONG x, LONG y, double lng, double lat);
    void RunSnapshotDialog();
    void RunSaveDialog();
    void RunLoadDialog();
    static std::string WithExtension(std::string path, const char* upperExt, const char* ext);

    CGeoToolHost& m_host;
    CTavlinArt* m_art;
    CGeoDocument m_document;
    int m_currentTool = kMove;
    int m_visibleMask = 0x1FFF;
    int m_visibleCount = kToolCount;
    RECT m_hitRect{kLeft, kTop, kLeft + kPitch, kTop + kBarHeight};
    bool m_expanded = false;
    bool m_buttonDown = false;
    POINT m_last{};
    CGeoObject* m_currentObject = nullptr;
    CGeoObject* m_labelObject = nullptr;  // the object the label edit is attached to
};
