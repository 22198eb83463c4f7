/*
 * Forwards the offset correction of coordinate arrays to an ActiveX control as calls by dispatch
 * ID, and gives the base class the control's class ID and a table of further IDs.
 */
#include "Tavlin.h"

#include "OleVariant.h"

IMPLEMENT_DYNCREATE(CTavlin, CPictureMapWnd)

namespace {
const DISPID kIds[CPictureMapWnd::kMemberCount] = {25, 26, 27, 28, 30, 31, 32, 33, 34, 35, 36, 37};
const BYTE* P(const char* vts) { return reinterpret_cast<const BYTE*>(vts); }
}  // namespace

CTavlin::CTavlin() : CPictureMapWnd(kTavlinClassId, kIds) {}

// Only bare pointers are passed, so the caller must size both arrays: a count of 3 needs 6 doubles
// in each.
BOOL CTavlin::EncryptGPSUseCache(double* src, double* dst, short count) {
    BOOL result = FALSE;
    InvokeHelper(23, DISPATCH_METHOD, VT_BOOL, &result, P(VTS_PR8 VTS_PR8 VTS_I2), src, dst, count);
    return result;
}

BOOL CTavlin::DecryptGPSUseCache(double* src, double* dst, short count) {
    BOOL result = FALSE;
    InvokeHelper(24, DISPATCH_METHOD, VT_BOOL, &result, P(VTS_PR8 VTS_PR8 VTS_I2), src, dst, count);
    return result;
}
