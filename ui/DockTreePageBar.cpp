/*
 * Registers CDockTreePageBar as a run-time class derived from CDockPageBar.
 */
#include "DockTreePageBar.h"

IMPLEMENT_DYNAMIC(CDockTreePageBar, CDockPageBar)
