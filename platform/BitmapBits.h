#pragma once
// A bitmap's own pixels for reading and writing in place, where a copy through
// CBitmap::GetBits/SetBits would cost too much (a map drawn tile by tile): rows top
// first, *pPitch bytes apart, 4 bytes a pixel (B, G, R, X; X is not a colour).
// Drawing through a DC that holds the bitmap is finished first. The address holds
// until the bitmap is deleted or made anew; null for a bitmap without pixels.
#include "WinTypes.h"

class CBitmap;

BYTE* GetBitmapDirectBits(CBitmap* pBitmap, int* pPitch);
