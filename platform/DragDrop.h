#pragma once
// Drag and drop of plain text between windows, in the original's OLE shape:
//  - a window becomes a drop target by registering a COleDropTarget, whose
//    OnDragEnter / OnDragOver answer the effect a drop would have at a point
//    (DROPEFFECT_COPY, DROPEFFECT_MOVE or DROPEFFECT_NONE) from the key state
//    (MK_CONTROL when Ctrl is held: by custom, copy with Ctrl, else move), and
//    whose OnDrop takes the text;
//  - a COleDataSource holds a text and DoDragDrop runs the drag until the
//    button is released, answering the effect the target chose (MOVE: the
//    source removes what it gave).
// Texts are GBK with CR LF line ends; between our windows they arrive byte for
// byte, other programs get and give UTF-8 with LF line ends.
#include "GdiTypes.h"
#include "WinMessages.h"

#include <memory>
#include <string>

class CWnd;

using DROPEFFECT = DWORD;
constexpr DROPEFFECT DROPEFFECT_NONE = 0;
constexpr DROPEFFECT DROPEFFECT_COPY = 1;
constexpr DROPEFFECT DROPEFFECT_MOVE = 2;
constexpr DROPEFFECT DROPEFFECT_LINK = 4;
constexpr DROPEFFECT DROPEFFECT_SCROLL = 0x80000000;
using CLIPFORMAT = WORD;
constexpr CLIPFORMAT CF_TEXT = 1;
// The format name under which our own drags carry the GBK bytes unchanged.
constexpr char kGbkTextFormatName[] = "application/x-orvek-text-gbk";

// What a drop offers, valid during the call it is handed to.
class COleDataObject {
public:
    COleDataObject() = default;
    BOOL IsDataAvailable(CLIPFORMAT cfFormat) const;
    // The offered text (GBK, CR LF), FALSE when there is none.
    BOOL GetText(std::string& rText) const;

    struct Impl;
    const Impl* m_pImpl = nullptr;
};

class COleDropTarget {
public:
    COleDropTarget();
    virtual ~COleDropTarget();
    COleDropTarget(const COleDropTarget&) = delete;
    COleDropTarget& operator=(const COleDropTarget&) = delete;

    // Drops on the window (and its client area) come to this object until
    // Revoke or the window's end. FALSE when this target serves a window already.
    BOOL Register(CWnd* pWnd);
    void Revoke();
    CWnd* GetRegisteredWindow() const;

    // Points are in the window's client coordinates; dwKeyState holds MK_CONTROL,
    // MK_SHIFT and the mouse buttons. The defaults refuse every drop.
    virtual DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
    virtual DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
    virtual void OnDragLeave(CWnd* pWnd);
    // dropEffect is what the last OnDragOver answered; TRUE when the text was taken.
    virtual BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point);
    // Asked while the cursor is over the window: DROPEFFECT_SCROLL would start
    // automatic scrolling; the default answers DROPEFFECT_NONE (no scrolling).
    virtual DROPEFFECT OnDragScroll(CWnd* pWnd, DWORD dwKeyState, CPoint point);

    struct Impl;

private:
    std::unique_ptr<Impl> m_pImpl;
};

class COleDataSource {
public:
    COleDataSource();
    virtual ~COleDataSource();
    COleDataSource(const COleDataSource&) = delete;
    COleDataSource& operator=(const COleDataSource&) = delete;

    // The text the drag carries (GBK, CR LF).
    void CacheText(const std::string& gbkText);
    void Empty();
    // Runs the drag from the window under the mouse (pSource, else the window
    // with the mouse or the focus) until the button is released; answers the
    // effect the target took, DROPEFFECT_NONE when it was refused or cancelled,
    // when nothing is cached, or when the window system has no drag and drop
    // (the offscreen platform). UI thread.
    DROPEFFECT DoDragDrop(DWORD dwEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE, CWnd* pSource = nullptr);

private:
    std::string m_text;
    bool m_bHasText = false;
};
