/*
 * Enters the runtime class of each view here in the registry, so that a view can be created from
 * its class name.
 */
#include "MonitorViews.h"

#include "CarStateListView.h"
#include "DevationView.h"
#include "CopyrightCarView.h"
#include "SuperSpeedView.h"
#include "GprsMsgHtmlView.h"
#include "MonitorListView.h"
#include "MonitorState.h"
#include "MultiMonitorView.h"
#include "RuntimeClassRegistry.h"
#include "TGView.h"

// RUNTIME_CLASS needs the full class declaration, so a view added here also needs its header
// included above.
void RegisterMonitorViews() {
    AfxRegisterRuntimeClass(RUNTIME_CLASS(CCarStateListView));
    AfxRegisterRuntimeClass(RUNTIME_CLASS(CMonitorListView));
    AfxRegisterRuntimeClass(RUNTIME_CLASS(CMonitorState));
    AfxRegisterRuntimeClass(RUNTIME_CLASS(CTGView));
    AfxRegisterRuntimeClass(RUNTIME_CLASS(CDevationView));
    AfxRegisterRuntimeClass(RUNTIME_CLASS(CSuperSpeedView));
    AfxRegisterRuntimeClass(RUNTIME_CLASS(CCopyrightCarView));
    AfxRegisterRuntimeClass(RUNTIME_CLASS(CGprsMsgHtmlView));
    AfxRegisterRuntimeClass(RUNTIME_CLASS(CMultiMonitorView));
}
