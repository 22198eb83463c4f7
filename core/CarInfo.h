#pragma once
// The last known state of one vehicle. The server link's parsers create the records,
// keep them in the vehicle table and update them field by field; documents and
// reports keep copies made with CopyFrom.
#include "CarInfoBase.h"

#include <ctime>
#include <map>
#include <string>
#include <vector>

class CCarInfo : public CCarInfoBase {
public:
    CCarInfo() = default;
    ~CCarInfo() override = default;

    // Copies the fields that describe the vehicle's reported state. The device ID,
    // fourth and web positions, address texts, dispatch, door and online states and
    // the other local fields keep their values; keyed texts are merged key by key.
    void CopyFrom(const CCarInfo& other);
    // Every driver item followed by two blanks; at most 1023 bytes.
    std::string GetDriverListText() const;
    // The vehicle's tip: "label:value" lines joined by CR LF, the last without one;
    // at most 1023 bytes.
    void BuildTipText(std::string& out) const;
    // The tip of the multi-vehicle map view.
    void BuildDispatchTipText(std::string& out) const;

    std::string m_strDeviceID;
    double m_dLat4 = 0;
    double m_dLng4 = 0;
    std::string m_strTailText3;
    std::int32_t m_nUnauthorized = 0;
    std::int32_t m_nFatigueFlag = 0;
    BYTE m_byState = 0;
    std::string m_strStateText;
    std::string m_strDispatchState;
    std::string m_strStateText2;
    std::string m_strLatText;
    std::string m_strLngText;
    BYTE m_bySpeedLimit = 0;
    std::time_t m_tmOverSpeedStart = 0;
    std::time_t m_tmOverSpeedLast = 0;
    std::int32_t m_bOverSpeed = 0;
    BYTE m_bStopAlarm = 0;
    BYTE m_bLawUseAlarm = 0;
    std::string m_strSim;
    std::string m_strCompanyName;
    std::string m_strBranch;
    double m_dRawLat = 0;
    double m_dRawLng = 0;
    double m_dLat2 = 0;
    double m_dLng2 = 0;
    double m_dWebLat = 0;
    double m_dWebLng = 0;
    std::string m_strTailText1;
    std::string m_strSupplier;
    std::string m_strOwnerPhone;
    std::int32_t m_nListValue = 0;
    std::vector<std::string> m_arrDriverInfo;
    std::string m_strListText1;
    BYTE m_byRentState = 255;  // 1..5 rental states, 255 none yet
    std::string m_strContractNo;
    std::string m_strContractStart;
    std::string m_strContractEnd;
    std::string m_strRentDriver;
    std::string m_strRentDriverPhone;
    std::string m_strCustomer;
    BYTE m_byBizByte = 0;
    std::string m_strStopTime1;
    std::string m_strStopTime2;
    BYTE m_byLawUseType = 0;
    std::string m_strLawUseTime1;
    std::string m_strLawUseTime2;
    double m_dDestLng = -1.0;  // ddmm.mmmm; -1.0 none
    double m_dDestLat = -1.0;
    std::int32_t m_bDestination = 0;
    std::string m_strCarType;  // "-1" none
    BYTE m_byExtraCount = 0;
    std::string m_strExtraText;
    std::string m_strAreaTime1;
    std::string m_strAreaTime2;
    BYTE m_byAreaAlarmType = 0;
    std::string m_strGuardTime;
    BYTE m_byGuardCode = 0;
    std::string m_strGuardText;
    BYTE m_byTimetableKind = 0;
    std::string m_strTimetableText1;
    std::string m_strTimetableText2;
    std::string m_strTimetableText3;
    std::string m_strTimetableText4;
    std::int32_t m_nTimetableValue = 0;
    BYTE m_byViewFlag1 = 0;
    BYTE m_byViewFlag2 = 0;
    BYTE m_byExtraPairCount = 0;
    std::map<std::string, std::string> m_mapExtra;  // key byte in decimal -> text
    BYTE m_byHistByte = 0;
    std::string m_strHistText1;
    std::string m_strHistText2;
    std::string m_strClassKey;
    std::string m_strCarKey2;
    std::string m_strPosition;
    std::string m_strRoadName;
    std::string m_strCrossing;
    std::string m_strWaybill;
    std::string m_strDriverInfo;
    BYTE m_byLiveByte = 0;
    std::int32_t m_nOnlineState = -1;
    std::int32_t m_nDoor1 = 0;
    std::int32_t m_nDoor3 = 0;
};
