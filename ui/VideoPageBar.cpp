/*
 * Supplies the run-time class information of CVideoPageBar, with CDockPageBar as its base.
 */
#include "VideoPageBar.h"

IMPLEMENT_DYNAMIC(CVideoPageBar, CDockPageBar)
