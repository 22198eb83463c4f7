#pragma once
// "经纬度": a vertex's longitude and latitude typed as decimal numbers.
#include "Dialog.h"

class CCoordinateInput : public CDialog {
public:
    CCoordinateInput() : CDialog(427) {}
    double m_dLongitude = 0;
    double m_dLatitude = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};
