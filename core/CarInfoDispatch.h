#pragma once
// The dispatch texts of a vehicle: its dispatch state, task state, electronic
// waybill and driver information; part of CCarInfo. Only vehicles in the dispatch
// business have them.
#include <string>

struct CCarInfoDispatch {
    std::string m_strDispatchState;  // from the dispatch-status query; not copied by CopyFrom
    std::string m_strExtraText;      // the last task text, "任务状况"
    std::string m_strWaybill;        // "电子运单", record 'Q'
    std::string m_strDriverInfo;     // "驾驶员信息", record 'Q'
};
