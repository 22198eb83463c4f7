#include "MonitorViews.h"

#include "CarStateListView.h"
#include "RuntimeClassRegistry.h"

void RegisterMonitorViews() {
    AfxRegisterRuntimeClass(RUNTIME_CLASS(CCarStateListView));
}
