/*
 * Exchanges two edit controls with a pair of doubles, both ways.
 */
#include "CoordinateInput.h"

void CCoordinateInput::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, 1024, m_dLongitude);
    DDX_Text(pDX, 1025, m_dLatitude);
}
