#include "AlarmPageBar.h"

IMPLEMENT_DYNAMIC(CAlarmPageBar, CDockPageBar)
