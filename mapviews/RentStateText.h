#pragma once
// The short text of a rental fleet vehicle's business state.
#include <string>

class CCarInfo;

// "待租", "合同", "公务", "事故", "修理" for the states 1 to 5; empty for any other
// state (255: no business record yet).
std::string GetRentStateText(const CCarInfo& car);
