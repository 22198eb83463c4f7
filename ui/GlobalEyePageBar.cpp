/*
 * Registers CGlobalEyePageBar as a run-time class derived from CDockPageBar.
 */
#include "GlobalEyePageBar.h"

IMPLEMENT_DYNAMIC(CGlobalEyePageBar, CDockPageBar)
