#include "MonitorViews.h"

#include "CarStateListView.h"
#include "CopyrightCarView.h"
#include "SuperSpeedView.h"
#include "MonitorListView.h"
#include "MonitorState.h"
#include "RuntimeClassRegistry.h"

void RegisterMonitorViews() {
    AfxRegisterRuntimeClass(RUNTIME_CLASS(CCarStateListView));
    AfxRegisterRuntimeClass(RUNTIME_CLASS(CMonitorListView));
    AfxRegisterRuntimeClass(RUNTIME_CLASS(CMonitorState));
    AfxRegisterRuntimeClass(RUNTIME_CLASS(CSuperSpeedView));
    AfxRegisterRuntimeClass(RUNTIME_CLASS(CCopyrightCarView));
}
