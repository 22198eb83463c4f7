/*
 * Wraps the control's methods as calls by fixed dispatch ID. The three methods that take a path
 * share CallWithText, and the control's short results are returned unchanged.
 */
#include "TavlinVer2.h"

#include "OleVariant.h"

IMPLEMENT_DYNCREATE(CTavlinVer2, CPictureMapWnd)

namespace {
// Each ID is two lower than CTavlin's at the same index, so the two tables cannot be exchanged.
const DISPID kIds[CPictureMapWnd::kMemberCount] = {23, 24, 25, 26, 28, 29, 30, 31, 32, 33, 34, 35};
const BYTE* P(const char* vts) { return reinterpret_cast<const BYTE*>(vts); }

// InvokeHelper reads its variable arguments by the VTS string, so that string must match them in
// type and order, and VT_I2 must match the short behind &result.
short CallWithText(CWnd& wnd, DISPID id, LPCTSTR text) {
    short result = 0;
    wnd.InvokeHelper(id, DISPATCH_METHOD, VT_I2, &result, P(VTS_BSTR), text);
    return result;
}
}  // namespace

CTavlinVer2::CTavlinVer2() : CPictureMapWnd(kTavlinVer2ClassId, kIds) {}

short CTavlinVer2::EncryptGPSUseCache(double* lng, double* lat) {
    short result = 0;
    InvokeHelper(36, DISPATCH_METHOD, VT_I2, &result, P(VTS_PR8 VTS_PR8), lng, lat);
    return result;
}
short CTavlinVer2::SaveGeoInfo(LPCTSTR path) { return CallWithText(*this, 37, path); }
short CTavlinVer2::LoadGeoInfo(LPCTSTR path) { return CallWithText(*this, 38, path); }
short CTavlinVer2::SaveMapAsBMP(LPCTSTR path) { return CallWithText(*this, 39, path); }
void CTavlinVer2::CleanGeo() { InvokeHelper(40, DISPATCH_METHOD, VT_EMPTY, nullptr, P(VTS_NONE)); }
void CTavlinVer2::setToolFlag(short flags) { InvokeHelper(41, DISPATCH_METHOD, VT_EMPTY, nullptr, P(VTS_I2), flags); }
