#include "ColorDialog.h"

#include "WinMessages.h"
#include "qt/WndPrivate.h"

#include <QColorDialog>

CColorDialog::CColorDialog(COLORREF clrInit, DWORD, CWnd* pParentWnd) : m_color(clrInit), m_pParent(pParentWnd) {}

int CColorDialog::DoModal() {
    QWidget* parent = m_pParent != nullptr ? WidgetOf(m_pParent) : nullptr;
    const QColor chosen =
        QColorDialog::getColor(QColor(GetRValue(m_color), GetGValue(m_color), GetBValue(m_color)), parent);
    if (!chosen.isValid()) return IDCANCEL;
    m_color = RGB(chosen.red(), chosen.green(), chosen.blue());
    return IDOK;
}
