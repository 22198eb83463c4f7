/*
 * Maps the rent state byte to fixed text, empty for unlisted states.
 */
#include "RentStateText.h"

#include "CarInfo.h"

std::string GetRentStateText(const CCarInfo& car) {
    switch (car.m_byRentState) {
    case 1: return "待租";
    case 2: return "合同";
    case 3: return "公务";
    case 4: return "事故";
    case 5: return "修理";
    default: return {};
    }
}
