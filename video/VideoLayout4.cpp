/*
 * Supplies two columns, so indexes 0 and 1 form the top row.
 */
#include "VideoLayout4.h"

void CVideoLayout4::ComputeRects(int cx, int cy) { ComputeGrid(2, cx, cy); }
