#include "MonitorViews.h"

#include "CarStateListView.h"
#include "DevationView.h"
#include "MonitorListView.h"
#include "MonitorState.h"
#include "RuntimeClassRegistry.h"
#include "TGView.h"

void RegisterMonitorViews() {
    AfxRegisterRuntimeClass(RUNTIME_CLASS(CCarStateListView));
    AfxRegisterRuntimeClass(RUNTIME_CLASS(CMonitorListView));
    AfxRegisterRuntimeClass(RUNTIME_CLASS(CMonitorState));
    AfxRegisterRuntimeClass(RUNTIME_CLASS(CTGView));
    AfxRegisterRuntimeClass(RUNTIME_CLASS(CDevationView));
}
