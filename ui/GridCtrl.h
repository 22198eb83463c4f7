#pragma once
// The table behind every list of the suite: one cell object per row and column,
// fixed header rows and columns, selection, sorting, a virtual mode that asks the
// owner for cells, in-place editing, clipboard text and save/load.
//
// The platform pieces the grid starts (the in-place edit control, the clipboard,
// the browser, drags) are reached through the hooks of CGridCtrl::Services, so
// tests can put fakes in their place.
#include "CompactText.h"
#include "GridDefaultCell.h"
#include "GridDefs.h"
#include "GridDropTarget.h"
#include "PageArena.h"
#include "TitleTip.h"
#include "Wnd.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CDC;
class CFont;
class CImageList;
class CPrintInfo;

class CGridCtrl : public CWnd {
    DECLARE_DYNCREATE(CGridCtrl)

public:
    // Process-wide hooks for the platform pieces the grid reaches through a seam.
    struct Services {
        // Puts CF_TEXT bytes (NUL included) on the clipboard; FALSE when it can't.
        std::function<BOOL(const std::string&)> setClipboardText;
        // Reads CF_TEXT from the clipboard; FALSE when none is there.
        std::function<BOOL(std::string&)> getClipboardText;
        // Opens the in-place editor on the grid; returns the editor window or null.
        std::function<CWnd*(CGridCtrl* grid, const CRect& rect, DWORD style, UINT nID, int row, int col,
                            const std::string& text, UINT nChar)>
            createInPlaceEdit;
        // Ends the in-place editor's editing (it then reports back through OnEndInPlaceEdit).
        std::function<void(CWnd* editor)> endInPlaceEdit;
        // Opens an http or https address in the browser.
        std::function<BOOL(const std::string&)> openUrl;
        // Runs a drag of CF_TEXT bytes from the grid until it ends; answers the
        // effect the drop took (DROPEFFECT_NONE when cancelled or not possible).
        std::function<DROPEFFECT(CGridCtrl* grid, const std::string& text, DROPEFFECT allowed)> doDragDrop;
    };
    static Services& GetServices();
    // The platform's own pieces: the real clipboard, the in-place edit control and
    // the desktop's browser launcher.
    static Services DefaultServices();

    CGridCtrl(int nRows = 0, int nCols = 0, int nFixedRows = 0, int nFixedCols = 0);
    ~CGridCtrl() override;

    BOOL Create(const RECT& rect, CWnd* pParentWnd, UINT nID, DWORD dwStyle = WS_CHILD | WS_BORDER | WS_TABSTOP | WS_VISIBLE);

    // Counts and storage.
    int GetRowCount() const { return m_nRows; }
    int GetColumnCount() const { return m_nCols; }
    int GetFixedRowCount() const { return m_nFixedRows; }
    int GetFixedColumnCount() const { return m_nFixedCols; }
    BOOL SetRowCount(int nRows = 10);
    BOOL SetColumnCount(int nCols = 10);
    BOOL SetFixedRowCount(int nFixedRows = 1);
    BOOL SetFixedColumnCount(int nFixedCols = 1);
    int InsertColumn(LPCTSTR strHeading, UINT nFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE, int nColumn = -1);
    int InsertRow(LPCTSTR strHeading, int nRow = -1);
    BOOL DeleteColumn(int nColumn);
    BOOL DeleteRow(int nRow);
    BOOL DeleteNonFixedRows();
    BOOL DeleteAllItems();
    CGridCellBase* GetCell(int nRow, int nCol) const;
    // The text of the cell GetCell answers (null where it answers null), without
    // making a cell object for a row kept as texts (SetCompactRows). Valid until
    // the cell changes.
    LPCTSTR GetCellText(int nRow, int nCol) const;
    // Data rows made from now on are kept as their texts alone, and a row's cell
    // objects are made only when something needs them (its cells are asked for,
    // written other than their text, selected, focused or edited); painting,
    // measuring and sorting by text read the texts as they are. For a grid of
    // plain text cells with many rows that are written, read and painted but
    // rarely touched otherwise: an alarm list holds a row per vehicle of a fleet.
    // Off by default; the grid behaves the same either way.
    void SetCompactRows(BOOL bCompact) { m_bCompactRows = bCompact; }
    // Rows kept as texts now.
    int GetCompactRowCount() const { return m_nCompactRows; }
    BOOL SetCellType(int nRow, int nCol, const CRuntimeClass* pRuntimeClass);
    BOOL SetDefaultCellType(const CRuntimeClass* pRuntimeClass);
    virtual CGridCellBase* CreateCell(int nRow, int nCol);
    virtual void DestroyCell(int nRow, int nCol);

    // Sizes.
    int GetRowHeight(int nRow) const;
    int GetColumnWidth(int nCol) const;
    BOOL SetRowHeight(int row, int height);
    BOOL SetColumnWidth(int col, int width);
    int GetFixedRowHeight() const;
    int GetFixedColumnWidth() const;
    long GetVirtualWidth() const;
    long GetVirtualHeight() const;
    BOOL AutoSizeColumn(int nCol, UINT nAutoSizeStyle = GVS_BOTH, BOOL bResetScroll = TRUE);
    BOOL AutoSizeRow(int nRow, BOOL bResetScroll = TRUE);
    void AutoSizeColumns(UINT nAutoSizeStyle = GVS_BOTH);
    void AutoSizeRows();
    void AutoSize(UINT nAutoSizeStyle = GVS_BOTH);
    void ExpandColumnsToFit(BOOL bExpandFixed = TRUE);
    void ExpandLastColumn();

    // Items.
    BOOL SetItem(const GRIDITEM* pItem);
    BOOL GetItem(GRIDITEM* pItem);
    BOOL SetItemText(int nRow, int nCol, LPCTSTR str);
    std::string GetItemText(int nRow, int nCol) const;
    BOOL SetItemData(int nRow, int nCol, LPARAM lParam);
    LPARAM GetItemData(int nRow, int nCol) const;
    BOOL SetItemImage(int nRow, int nCol, int iImage);
    int GetItemImage(int nRow, int nCol) const;
    BOOL SetItemState(int nRow, int nCol, UINT state);
    UINT GetItemState(int nRow, int nCol) const;
    BOOL SetItemFormat(int nRow, int nCol, UINT nFormat);
    UINT GetItemFormat(int nRow, int nCol) const;
    BOOL SetItemBkColour(int nRow, int nCol, COLORREF cr = CLR_DEFAULT);
    COLORREF GetItemBkColour(int nRow, int nCol) const;
    BOOL SetItemFgColour(int nRow, int nCol, COLORREF cr = CLR_DEFAULT);
    COLORREF GetItemFgColour(int nRow, int nCol) const;
    BOOL SetItemFont(int nRow, int nCol, const LOGFONT* lf);
    const LOGFONT* GetItemFont(int nRow, int nCol);
    BOOL IsItemEditing(int nRow, int nCol);
    void SetModified(BOOL bModified = TRUE, int nRow = -1, int nCol = -1);
    BOOL GetModified(int nRow = -1, int nCol = -1);
    CCellID GetNextItem(CCellID& cell, int nFlags) const;
    int GetSelectedColumnText(int nCol, std::vector<std::string>& out);

    BOOL IsCellFixed(int nRow, int nCol) const { return nRow < m_nFixedRows || nCol < m_nFixedCols; }
    BOOL IsCellEditable(int nRow, int nCol) const;
    BOOL IsCellEditable(const CCellID& cell) const { return IsCellEditable(cell.row, cell.col); }
    BOOL IsCellSelected(int nRow, int nCol) const;
    BOOL IsCellSelected(const CCellID& cell) const { return IsCellSelected(cell.row, cell.col); }
    BOOL IsCellVisible(int nRow, int nCol);
    BOOL IsCellVisible(const CCellID& cell) { return IsCellVisible(cell.row, cell.col); }
    BOOL IsValid(int nRow, int nCol) const { return nRow >= 0 && nRow < m_nRows && nCol >= 0 && nCol < m_nCols; }
    BOOL IsValid(const CCellID& cell) const { return IsValid(cell.row, cell.col); }
    BOOL IsValid(const CCellRange& range) const;
    void EnsureVisible(int nRow, int nCol);
    void EnsureVisible(const CCellID& cell) { EnsureVisible(cell.row, cell.col); }

    // Options and colours.
    CGridDefaultCell* GetDefaultCell(BOOL bFixedRow, BOOL bFixedCol) const;
    void SetGridBkColor(COLORREF clr) { m_crGridBkColour = clr; }
    COLORREF GetGridBkColor() const { return m_crGridBkColour; }
    void SetGridLineColor(COLORREF clr) { m_crGridLineColour = clr; }
    COLORREF GetGridLineColor() const { return m_crGridLineColour; }
    void SetGridLines(int nWhichLines = GVL_BOTH);
    int GetGridLines() const { return m_nGridLines; }
    void SetImageList(CImageList* pList) { m_pImageList = pList; }
    CImageList* GetImageList() const { return m_pImageList; }
    void SetEditable(BOOL bEditable = TRUE) { m_bEditable = bEditable; }
    BOOL IsEditable() const { return m_bEditable; }
    void SetListMode(BOOL bEnableListMode = TRUE);
    BOOL GetListMode() const { return m_bListMode; }
    void SetSingleRowSelection(BOOL b = TRUE) { m_bSingleRowSelection = b; }
    void SetSingleColSelection(BOOL b = TRUE) { m_bSingleColSelection = b; }
    void EnableSelection(BOOL bEnable = TRUE) { ResetSelectedRange(); m_bEnableSelection = bEnable; ResetSelectedRange(); }
    BOOL IsSelectable() const { return m_bEnableSelection; }
    void SetFixedColumnSelection(BOOL b) { m_bFixedColumnSelection = b; }
    void SetFixedRowSelection(BOOL b) { m_bFixedRowSelection = b; }
    void SetHeaderSort(BOOL bSortOnClick = TRUE) { m_bSortOnClick = bSortOnClick; }
    BOOL GetHeaderSort() const { return m_bSortOnClick; }
    void SetHandleTabKey(BOOL b = TRUE) { m_bHandleTabKey = b; }
    void SetTrackFocusCell(BOOL b) { m_bTrackFocusCell = b; }
    void SetFrameFocusCell(BOOL b) { m_bFrameFocus = b; }
    void SetRowResize(BOOL b = TRUE) { m_bAllowRowResize = b; }
    void SetColumnResize(BOOL b = TRUE) { m_bAllowColumnResize = b; }
    void SetAutoSizeStyle(int nStyle = GVS_BOTH) { m_nAutoSizeStyle = nStyle; }
    void SetRowsPerWheelNotch(int n) { m_nRowsPerWheelNotch = n; }
    void SetDoubleBuffering(BOOL b = TRUE) { m_bDoubleBuffer = b; }
    void EnableTitleTips(BOOL bEnable = TRUE) { m_bTitleTips = bEnable; }
    BOOL GetTitleTips() const { return m_bTitleTips; }
    void SetTitleTipBackClr(COLORREF clr = CLR_DEFAULT) { m_crTTipBackClr = clr; }
    void SetTitleTipTextClr(COLORREF clr = CLR_DEFAULT) { m_crTTipTextClr = clr; }
    CGridTitleTip& GetTitleTip() { return m_TitleTip; }
    void SetNoSortColumn(int nCol) { m_nNoSortColumn = nCol; }
    void SetKeyColumn(int nCol) { m_nKeyColumn = nCol; }
    // Key text to row number as decimal text. An alarm list keeps one entry per vehicle
    // it ever listed, and both texts are short (plates, numbers): compact texts, a
    // 48-byte heap block an entry where two strings and the kept hash took 96. Looked
    // up by std::string or C texts as they are.
    using KeyToRowMap = std::unordered_map<CCompactText, CCompactText, CCompactTextHash, std::equal_to<>>;
    const KeyToRowMap& GetKeyToRowMap() const { return m_mapKeyToRow; }
    // Lists that file one row per key keep the map themselves between sorts.
    KeyToRowMap& GetKeyToRowMap() { return m_mapKeyToRow; }

    // Virtual mode.
    void SetVirtualMode(BOOL bVirtual);
    BOOL GetVirtualMode() const { return m_bVirtualMode; }
    void SetCallbackFunc(GRIDCALLBACK pCallback, LPARAM lParam) { m_pfnCallback = pCallback; m_lCallbackParam = lParam; }

    // Notifications to the owner (else the parent).
    LRESULT SendMessageToParent(int nRow, int nCol, int nMessage) const;
    LRESULT SendDisplayRequestToParent(GRIDDISPINFO* pDisplayInfo) const;
    LRESULT SendCacheHintToParent(const CCellRange& range) const;

    // Geometry.
    CCellID GetTopleftNonFixedCell(BOOL bForceRecalculation = FALSE);
    CCellRange GetVisibleNonFixedCellRange(LPRECT pRect = nullptr, BOOL bForceRecalculation = FALSE);
    CCellRange GetUnobstructedNonFixedCellRange(BOOL bForceRecalculation = FALSE);
    CCellRange GetCellRange() const { return CCellRange(0, 0, m_nRows - 1, m_nCols - 1); }
    BOOL GetCellOrigin(int nRow, int nCol, LPPOINT p);
    BOOL GetCellRect(int nRow, int nCol, LPRECT pRect);
    BOOL GetCellRect(const CCellID& cell, LPRECT pRect) { return GetCellRect(cell.row, cell.col, pRect); }
    BOOL GetTextRect(int nRow, int nCol, LPRECT pRect);
    BOOL GetCellRangeRect(const CCellRange& cellRange, LPRECT lpRect);
    CCellID GetCellFromPt(CPoint point, BOOL bAllowFixedCellCheck = TRUE);

    // Painting.
    virtual void OnDraw(CDC* pDC);
    void EraseBkgnd(CDC* pDC);
    BOOL RedrawCell(int nRow, int nCol, CDC* pDC = nullptr);
    BOOL RedrawCell(const CCellID& cell, CDC* pDC = nullptr) { return RedrawCell(cell.row, cell.col, pDC); }
    BOOL RedrawRow(int row);
    BOOL RedrawColumn(int col);
    void SetRedraw(BOOL bAllowDraw, BOOL bResetScrollBars = FALSE);
    void Refresh();
    BOOL InvalidateCellRect(int row, int col);

    // Focus, selection, scrolling.
    CCellID GetFocusCell() const { return m_idCurrentCell; }
    // A menu asked for from the keyboard in the grid (Shift+F10, the menu key)
    // reaches the parent as WM_CONTEXTMENU from the grid with the point -1, -1; it
    // shows below the focused cell, else at the grid's corner (screen point).
    bool IsKeyboardMenuRequest(const CWnd* pWnd, CPoint point) const {
        return pWnd == this && point.x == -1 && point.y == -1;
    }
    CPoint GetKeyboardMenuPoint();
    CCellID SetFocusCell(CCellID cell);
    CCellID SetFocusCell(int nRow, int nCol) { return SetFocusCell(CCellID(nRow, nCol)); }
    void SetSelectedRange(const CCellRange& Range, BOOL bForceRepaint = FALSE, BOOL bSelectCells = TRUE);
    void SetSelectedRange(int nMinRow, int nMinCol, int nMaxRow, int nMaxCol, BOOL bForceRepaint = FALSE, BOOL bSelectCells = TRUE);
    CCellRange GetSelectedCellRange() const;
    int GetSelectedCount() const { return static_cast<int>(m_SelectedCellMap.size()); }
    void ResetSelectedRange();
    void SelectAllCells();
    void SelectColumns(CCellID currentCell, BOOL bForceRedraw = FALSE, BOOL bSelectCells = TRUE);
    void SelectRows(CCellID currentCell, BOOL bForceRedraw = FALSE, BOOL bSelectCells = TRUE);
    void SelectCells(CCellID currentCell, BOOL bForceRedraw = FALSE, BOOL bSelectCells = TRUE);
    void OnSelecting(const CCellID& currentCell);
    int GetScrollPos32(int nBar, BOOL bGetTrackPos = FALSE);
    BOOL SetScrollPos32(int nBar, int nPos, BOOL bRedraw = TRUE);
    void ResetScrollBars();
    BOOL MouseOverRowResizeArea(CPoint& point);
    BOOL MouseOverColumnResizeArea(CPoint& point);
    int GetMouseMode() const { return m_MouseMode; }

    // Sorting.
    void SetCompareFunction(PFNLVCOMPARE pfnCompare) { m_pfnCompare = pfnCompare; }
    void SetSortColumn(int nCol);
    int GetSortColumn() const { return m_nSortColumn; }
    void SetSortAscending(BOOL bAscending) { m_bAscending = bAscending; }
    BOOL GetSortAscending() const { return m_bAscending; }
    BOOL SortItems(int nCol, BOOL bAscending, LPARAM data = 0);
    BOOL SortTextItems(int nCol, BOOL bAscending, LPARAM data = 0);
    BOOL SortItems(PFNLVCOMPARE pfnCompare, int nCol, BOOL bAscending, LPARAM data = 0);
    static int pfnCellTextCompare(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);
    static int pfnCellNumericCompare(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);

    // Clipboard text, editing.
    virtual void CutSelectedText();
    // The selection as CF_TEXT: cells joined by tabs, rows by CRLF, a NUL at the end.
    // Empty when there is no valid selection.
    virtual std::string CopyTextFromGrid();
    virtual BOOL PasteTextToGrid(CCellID cell, const std::string& text, BOOL bSelectPastedCells = TRUE);
    virtual void OnEditCut();
    virtual void OnEditCopy();
    virtual void OnEditPaste();
    virtual void OnEditSelectAll();
    void SetCellTextAsEdit(int nRow, int nCol, LPCTSTR str);
    void ClearCells(CCellRange Selection);
    virtual void OnEditCell(int nRow, int nCol, CPoint point, UINT nChar);
    virtual void OnEndEditCell(int nRow, int nCol, const std::string& str);
    virtual BOOL ValidateEdit(int nRow, int nCol, LPCTSTR str);
    virtual BOOL EndEditing();
    // What an in-place editor calls when it closes: the text and the key that ended it.
    void OnInPlaceEditEnded(int nRow, int nCol, const std::string& text, UINT nLastChar);

    // Drag and drop of cell text. The platform's drop target calls the drag
    // operations with whether CF_TEXT is offered, the key state and the point.
    void EnableDragAndDrop(BOOL bAllow = TRUE) { m_bAllowDragAndDrop = bAllow; }
    BOOL GetDragAndDrop() const { return m_bAllowDragAndDrop; }
    virtual void OnBeginDrag();
    virtual DROPEFFECT OnDragEnter(BOOL bHasText, DWORD dwKeyState, CPoint point);
    virtual DROPEFFECT OnDragOver(BOOL bHasText, DWORD dwKeyState, CPoint point);
    virtual void OnDragLeave();
    virtual BOOL OnDrop(const std::string& text, DROPEFFECT dropEffect, CPoint point);
    CCellID GetLastDragOverCell() const { return m_LastDragOverCell; }

    virtual void OnFixedRowClick(CCellID& cell);
    virtual void OnFixedColumnClick(CCellID& cell);

    // Print margins: band heights and gap in character heights, sides in average
    // character widths. A negative value leaves the current one.
    void SetPrintMarginInfo(int nHeaderHeight, int nFooterHeight, int nLeftMargin, int nRightMargin, int nTopMargin,
                            int nBottomMargin, int nGap);
    void GetPrintMarginInfo(int& nHeaderHeight, int& nFooterHeight, int& nLeftMargin, int& nRightMargin,
                            int& nTopMargin, int& nBottomMargin, int& nGap) const;

    // Printing: Print runs a whole job (pInfo names the printer or PDF file and is
    // printed to without asking; null opens the print dialog). The three steps
    // also serve a view's print loop. The grid is drawn in the DC's pixels; in the
    // default mode Print picks the page scale that fits the grid's width to the
    // page, WYSIWYG prints screen pixels at their size over pages across.
    void SetWysiwygPrinting(BOOL bWysiwyg) { m_bWysiwygPrinting = bWysiwyg; }
    BOOL GetWysiwygPrinting() const { return m_bWysiwygPrinting; }
    BOOL Print(CPrintInfo* pInfo = nullptr);
    virtual void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo);
    virtual void OnPrint(CDC* pDC, CPrintInfo* pInfo);
    virtual void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo);

    // Save and load as separated text.
    BOOL Save(LPCTSTR filename, char chSeparator = ',');
    BOOL Load(LPCTSTR filename, char chSeparator = ',');

    // Members read by the cells.
    int m_nGridLines = GVL_BOTH;
    BOOL m_bFrameFocus = TRUE;
    BOOL m_bTrackFocusCell = TRUE;
    CCellID m_idCurrentCell;
    CImageList* m_pImageList = nullptr;
    int m_nSortColumn = -1;
    BOOL m_bAscending = TRUE;
    BOOL m_bShadedPrintOut = TRUE;

protected:
    // Column 0 as the rows' numbers. A list whose column 0 shows "%d" of every data
    // row's number can leave the renumbering after a deleted row to the grid, so
    // that a run of deletions in a long list rewrites the numbers below once and
    // not once per deletion. Once told that the data rows before nEnd show their
    // numbers and the rows from nEnd on show nothing in column 0
    // (SetNumberedRows), DeleteNumberedRow deletes a row and the rows below take
    // their new numbers: a cell of column 0 shows its number whenever it is read
    // (GetItemText, GetItemState, painting) and every one does before any other
    // access to column 0, which may write it (GetCell, SetItemText, sorting), and
    // before rows or columns are inserted or moved. Such an access ends the
    // arrangement; rows deleted this way, appended with AppendRowNumber or cut
    // off at the end keep it.
    void SetNumberedRows(int nEnd);
    // Whether column 0 of the row is kept showing the row's number.
    BOOL IsNumberedRow(int nRow) const {
        return m_nNumberedEnd >= 0 && nRow >= m_nFixedRows && nRow < m_nNumberedEnd;
    }
    // DeleteRow with the rows below renumbered; FALSE, and nothing done, when the
    // grid keeps no numbers (or for a fixed row).
    BOOL DeleteNumberedRow(int nRow);
    // Writes the row's number into its column 0 as SetItemText does, for the first
    // row after the numbered ones, which then counts among them; FALSE, and
    // nothing written, for any other row or when the grid keeps no numbers.
    BOOL AppendRowNumber(int nRow);

    virtual int PrintRowCells(int nFirstCol, int nEndCol, int nRow, CRect& rect, CDC* pDC, BOOL& bFirst);
    virtual void PrintColumnHeadings(CDC* pDC, CPrintInfo* pInfo);
    virtual void PrintHeader(CDC* pDC, CPrintInfo* pInfo);
    virtual void PrintFooter(CDC* pDC, CPrintInfo* pInfo);
    virtual void PrintRowButtons(CDC* pDC, CPrintInfo* pInfo);
    // One printed cell with its grid lines (top and left ones where asked).
    void PrintCellAt(CDC* pDC, int nRow, int nCol, const CRect& rect, BOOL bTopLine, BOOL bLeftLine);

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg UINT OnGetDlgCode();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnCaptureChanged(CWnd* pWnd);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    // The pointer rests over the grid with no gesture: the cell hears of it and a clipped text shows its tip.
    void OnHover(CPoint point);
    // The 2-pixel line that shows where a dragged divider would go.
    void InvertTrackingLine(CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    afx_msg void OnSysColorChange();
    afx_msg LRESULT OnSetFont(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGetFont(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnImeChar(WPARAM wParam, LPARAM lParam);
    afx_msg void OnEndInPlaceEdit(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnEditCopyCmd() { OnEditCopy(); }
    afx_msg void OnEditCutCmd() { OnEditCut(); }
    afx_msg void OnEditPasteCmd() { OnEditPaste(); }
    afx_msg void OnEditSelectAllCmd() { OnEditSelectAll(); }
    DECLARE_MESSAGE_MAP()

    BOOL SortItemsRange(PFNLVCOMPARE pfnCompare, int nCol, BOOL bAscending, LPARAM data, int low, int high);
    // Puts the row that was at place at[p] at place p, for p from low to high.
    void MoveRows(const std::vector<int>& at, int low, int high);
    static std::uint64_t SelKey(int row, int col) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(row)) << 32) | static_cast<std::uint32_t>(col);
    }
    CGridCellBase* VirtualCell(int nRow, int nCol) const;
    void ReportError(LPCTSTR text);

    COLORREF m_crWindowText, m_crWindowColour, m_cr3DFace, m_crShadow;
    COLORREF m_crGridBkColour, m_crGridLineColour;
    BOOL m_bVirtualMode = FALSE;
    LPARAM m_lCallbackParam = 0;
    GRIDCALLBACK m_pfnCallback = nullptr;
    BOOL m_bEditable = TRUE;
    BOOL m_bModified = FALSE;
    BOOL m_bAllowDragAndDrop = FALSE;
    BOOL m_bListMode = FALSE;
    BOOL m_bSingleRowSelection = FALSE;
    BOOL m_bSingleColSelection = FALSE;
    BOOL m_bAllowDraw = TRUE;
    BOOL m_bEnableSelection = TRUE;
    BOOL m_bFixedColumnSelection = TRUE;
    BOOL m_bFixedRowSelection = TRUE;
    BOOL m_bSortOnClick = FALSE;
    BOOL m_bHandleTabKey = TRUE;
    BOOL m_bDoubleBuffer = TRUE;
    BOOL m_bTitleTips = TRUE;
    int m_nBarState = 0;
    BOOL m_bTrackFocusCellUnused = FALSE;
    int m_nAutoSizeStyle = GVS_BOTH;
    int m_nRows = 0, m_nFixedRows = 0, m_nCols = 0, m_nFixedCols = 0;
    std::vector<UINT> m_arRowHeights;
    std::vector<UINT> m_arColWidths;
    int m_nVScrollMax = 0, m_nHScrollMax = 0;
    int m_nVScrollPos = 0, m_nHScrollPos = 0;
    const CRuntimeClass* m_pRtcDefault;
    mutable CGridDefaultCell m_cellDefault, m_cellFixedColDef, m_cellFixedRowDef, m_cellFixedRowColDef;
    // The cells the grid makes itself, and the rows of pointers to them, live in
    // these arenas: a large grid fills a few large blocks instead of making one
    // heap allocation per cell. Derived classes may read them (to measure the storage).
protected:
    CPageArena m_cellArena;
    CPageArena m_rowArena;

private:
    struct CompactRow;
    // The stored cell without the work GetCell does first (a row kept as texts
    // gets its cells).
    CGridCellBase* CellAt(int nRow, int nCol) const {
        if (nRow >= static_cast<int>(m_RowData.size())) return nullptr;
        const auto& row = m_RowData[nRow];
        if (row.compact) return ExpandedCellAt(nRow, nCol);
        return nCol < static_cast<int>(row.cells.size()) ? row.cells[nCol] : nullptr;
    }
    CGridCellBase* ExpandedCellAt(int nRow, int nCol) const;
    // The row kept as texts that holds this cell, or null.
    CompactRow* CompactAt(int nRow, int nCol) const;
    // The cell for a caller that reads it, or changes only its state: a number of
    // column 0 is brought up to date, and the grid goes on keeping the numbers.
    CGridCellBase* CellToRead(int nRow, int nCol) const;
    // The same for a caller that only reads the cell while it has it (painting,
    // measuring): a row kept as texts lends a stand-in cell that shows what its own
    // would, and the next call may reuse it.
    CGridCellBase* CellToShow(int nRow, int nCol) const;
    // GetCell's cell for a caller that only looks at it, lent as CellToShow lends.
    CGridCellBase* CellToLookAt(int nRow, int nCol) const;
    // The text CellToRead's cell has.
    const char* TextToRead(int nRow, int nCol) const;
    // Rows kept as texts: made for data rows while the grid may keep them so,
    // given cell objects (ExpandRow) when something needs those, and freed.
    bool MayKeepCompact(int nRow) const;
    void MakeCompact(int nRow);
    void ExpandRow(int nRow);
    // A new cell of the row (CreateCell) showing what a row kept as texts holds for
    // it: the text, the format and the state bits of its own.
    CGridCellBase* CellHolding(int nRow, int nCol, const char* text, UINT format, DWORD ownState);
    void ExpandAllRows();
    // bExpanded: the row got its cells (ExpandRow), which hold what it held.
    void FreeCompact(int nRow, bool bExpanded = false);
    // Whether a cell holds nothing a row kept as texts would not give it back,
    // its own text and modified mark aside (column nCol of such a row).
    bool IsPlainCell(const CGridCellBase* pCell, const CompactRow& host, int nCol) const;
    // The text and modified mark of column 0 of a row kept as texts, from the cell
    // (which is destroyed).
    void PutIntoCompact(CompactRow& host, CGridCellBase* pCell);
    void FixRowNumber(int nRow) const;
    // Every number of column 0 up to date; ForgetRowNumbers also stops keeping them.
    void CompleteRowNumbers() const;
    void ForgetRowNumbers() const;
    // DeleteRow itself, the numbers left as they are.
    BOOL RemoveRow(int nRow);
    // Puts a cell into the table (counting it when it keeps its place).
    void PlaceCell(CGridCellBase*& slot, CGridCellBase* pCell) {
        slot = pCell;
        if (pCell && pCell->KeepsCoords()) ++m_nPlacedCells;
    }
    void SetRowHeightAt(int nRow, UINT height) {
        m_nVirtualHeight += static_cast<long>(height) - static_cast<long>(m_arRowHeights[nRow]);
        m_arRowHeights[nRow] = height;
    }

    // Column 0 numbers: data rows before m_nNumberedEnd show their numbers once
    // those from m_nNumbersStaleFrom on are brought up to date (-1: not kept).
    static constexpr int kNoStaleRow = 0x7FFFFFFF;
    mutable int m_nNumberedEnd = -1;
    mutable int m_nNumbersStaleFrom = kNoStaleRow;
    // Cells in the table whose class keeps its place (SetCoords): none, as a rule,
    // and rows that move then tell no cell.
    int m_nPlacedCells = 0;
    // The sum of m_arRowHeights, kept with it.
    long m_nVirtualHeight = 0;
    using CellRow = std::vector<CGridCellBase*, CPageArenaAllocator<CGridCellBase*>>;
    // A row: its cells, or (compact) its texts alone and no cells.
    struct GridRow {
        CellRow cells;
        CompactRow* compact = nullptr;
        GridRow() = default;
        explicit GridRow(CellRow&& c) : cells(std::move(c)) {}
        GridRow(GridRow&& other) noexcept : cells(std::move(other.cells)), compact(other.compact) {
            other.compact = nullptr;
        }
        GridRow& operator=(GridRow&& other) noexcept {
            cells = std::move(other.cells);
            std::swap(compact, other.compact);
            return *this;
        }
    };
    GridRow NewRow(int nCols) { return GridRow(CellRow(nCols, nullptr, CPageArenaAllocator<CGridCellBase*>(&m_rowArena))); }
    std::vector<GridRow> m_RowData;
    BOOL m_bCompactRows = FALSE;
    int m_nCompactRows = 0;
    // What a row kept as texts lends for painting and measuring.
    std::unique_ptr<CGridCellBase> m_pShownCell;
    int m_MouseMode = GRIDMOUSE_NOTHING;
    BOOL m_bLMouseButtonDown = FALSE;
    CPoint m_LeftClickDownPoint, m_LastMousePoint;
    CCellID m_LeftClickDownCell, m_SelectionStartCell;
    CCellID m_idTopLeftCell;
    UINT_PTR m_nTimerID = 0;
    int m_nTimerInterval = 25;
    int m_nResizeCaptureRange = 3;
    BOOL m_bAllowRowResize = TRUE, m_bAllowColumnResize = TRUE;
    int m_nRowsPerWheelNotch = 3;
    std::unordered_map<std::uint64_t, CCellID> m_SelectedCellMap, m_PrevSelectedCellMap;
    int m_nNoSortColumn = -1;
    int m_nKeyColumn = -1;
    KeyToRowMap m_mapKeyToRow;  // asked for every report of a listed vehicle
    PFNLVCOMPARE m_pfnCompare = nullptr;
    CCellID m_LastDragOverCell;
    CGridTitleTip m_TitleTip;
    int m_nHeaderHeight = 2, m_nFooterHeight = 2, m_nLeftMargin = 4, m_nRightMargin = 4, m_nTopMargin = 1,
        m_nBottomMargin = 1, m_nGap = 1;
    COLORREF m_crTTipBackClr = CLR_DEFAULT, m_crTTipTextClr = CLR_DEFAULT;
    CGridDropTarget m_DropTarget;
    // Printing state, from OnBeginPrinting to the end of the job.
    BOOL m_bWysiwygPrinting = FALSE;
    std::unique_ptr<CFont> m_PrinterFont;
    CSize m_CharSize{0, 0}, m_PaperSize{0, 0}, m_LogicalPageSize{0, 0};
    int m_nPageHeight = 0, m_nPageWidth = 0, m_nPageMultiplier = 1;
    int m_nPrintFirstRow = 0, m_nPrintFirstCol = 0;
    UINT m_nPrintPages = 0;
};
