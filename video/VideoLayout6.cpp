/*
 * Supplies three columns, so indexes 3 to 5 form the lower row.
 */
#include "VideoLayout6.h"

void CVideoLayout6::ComputeRects(int cx, int cy) { ComputeGrid(3, cx, cy); }
