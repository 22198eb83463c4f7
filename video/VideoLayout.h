#pragma once
// Places the dialog's video windows in a grid and maximises one over the whole
// grid. The subclasses give the grid (four windows 2 x 2, six 3 x 2); the
// placement works on the window records alone, so it needs no window to compute.
#include "VideoSlot.h"

class CWnd;

class CVideoLayout {
public:
    static constexpr int kSlots = 6;

    explicit CVideoLayout(int nCount);
    virtual ~CVideoLayout();
    CVideoLayout(const CVideoLayout&) = delete;
    CVideoLayout& operator=(const CVideoLayout&) = delete;

    // ComputeRects, then the maximised window or all windows placed and shown.
    virtual void Resize(int cx, int cy);
    // The grid rectangles of windows 1..n and the maximised placement.
    virtual void ComputeRects(int cx, int cy);
    virtual BOOL IsMaximised() const;
    virtual int GetMaximisedIndex() const;
    // Maximises window i (0-based), or restores the grid when one is maximised.
    virtual void ToggleMaximised(int i);
    virtual void Attach(CWnd* pParent, CVideoSlot* pSlots);
    virtual void SetParentWnd(CWnd* pParent);
    virtual void SetSlots(CVideoSlot* pSlots);
    virtual void CreateButtons();
    virtual void MoveButtons();
    virtual void ShowMaximised(int i);
    virtual void ShowAll();

    int GetCount() const { return m_nCount; }
    const CVideoSlot& GetMaximisedPlacement() const { return m_max; }

protected:
    // The grid of C columns and two rows (both layouts share it).
    void ComputeGrid(int columns, int cx, int cy);
    static void PlaceWindow(CVideoSlot& slot, const CVideoSlot& at, BOOL show);

    CWnd* m_pParent = nullptr;
    CVideoSlot* m_pSlots = nullptr;
    int m_nCount;
    CVideoSlot m_max;  // its open flag is the maximised flag
    int m_nMaxIndex = 0;
};
