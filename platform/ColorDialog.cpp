/*
 * Runs Qt's colour dialog modally, starting from the stored colour, which is replaced after the
 * user accepts a valid one and kept on cancel.
 */
#include "ColorDialog.h"

#include "WinMessages.h"
#include "qt/WndPrivate.h"

#include <QColorDialog>

CColorDialog::CColorDialog(COLORREF clrInit, DWORD, CWnd* pParentWnd) : m_color(clrInit), m_pParent(pParentWnd) {}

int CColorDialog::DoModal() {
    // Declared first, so it stays in place until DoModal returns.
    ModalOwnerLock lock(CWnd::GetSafeOwner(m_pParent));
    QColorDialog dialog(QColor(GetRValue(m_color), GetGValue(m_color), GetBValue(m_color)),
                        m_pParent != nullptr ? WidgetOf(m_pParent) : nullptr);
    ModalOwnerLock::Admit(&dialog);
    if (dialog.exec() != QDialog::Accepted) return IDCANCEL;
    const QColor chosen = dialog.selectedColor();
    if (!chosen.isValid()) return IDCANCEL;
    m_color = RGB(chosen.red(), chosen.green(), chosen.blue());
    return IDOK;
}
