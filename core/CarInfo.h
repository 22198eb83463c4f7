#pragma once
// The last known state of one vehicle. The server link's parsers create the records,
// keep them in the vehicle table and update them field by field; documents and
// reports keep copies made with CopyFrom.
//
// A table holds one record per vehicle, so the record is kept small: its members are
// ordered by size, and the groups of fields that only some records fill (rental
// contract, alarm times, timetable, history-link texts, address and dispatch texts)
// live out of line, made at their first write. Read them through Rent(), Alarms(),
// Timetable(), History(), Address() and Dispatch(), which give the initial values
// for a vehicle that never had them; write them through EditRent() and the like. The
// keyed texts are such a group too (m_mapExtra.Get() and Edit()). Texts that are
// mostly short or empty are compact texts: 16 bytes instead of a string's 32.
// The names a whole class of vehicles repeats (group, class, type, supplier) are
// shared texts: one pointer each instead of a string per vehicle.
#include "CarInfoAddress.h"
#include "CarInfoAlarms.h"
#include "CarInfoBase.h"
#include "CarInfoDriverList.h"
#include "CarInfoDispatch.h"
#include "CarInfoHistory.h"
#include "CarInfoPart.h"
#include "CarInfoRent.h"
#include "CarInfoTimetable.h"
#include "CompactText.h"
#include "SharedText.h"

#include <ctime>
#include <map>
#include <string>
#include <vector>

class CCarInfo : public CCarInfoBase {
public:
    CCarInfo() = default;
    ~CCarInfo() override = default;

    // Copies the fields that describe the vehicle's reported state. The device ID,
    // fourth and web positions, address texts, dispatch, door and online states, the
    // timetable and the other local fields keep their values; keyed texts are merged
    // key by key.
    void CopyFrom(const CCarInfo& other);
    // Every driver item followed by two blanks; at most 1023 bytes.
    std::string GetDriverListText() const;
    // The vehicle's tip: "label:value" lines joined by CR LF, the last without one;
    // at most 1023 bytes.
    void BuildTipText(std::string& out) const;
    // The tip of the multi-vehicle map view.
    void BuildDispatchTipText(std::string& out) const;

    const CCarInfoRent& Rent() const { return m_rent.Get(); }
    CCarInfoRent& EditRent() { return m_rent.Edit(); }
    const CCarInfoAlarms& Alarms() const { return m_alarms.Get(); }
    CCarInfoAlarms& EditAlarms() { return m_alarms.Edit(); }
    const CCarInfoTimetable& Timetable() const { return m_timetable.Get(); }
    CCarInfoTimetable& EditTimetable() { return m_timetable.Edit(); }
    const CCarInfoHistory& History() const { return m_history.Get(); }
    CCarInfoHistory& EditHistory() { return m_history.Edit(); }
    const CCarInfoAddress& Address() const { return m_address.Get(); }
    CCarInfoAddress& EditAddress() { return m_address.Edit(); }
    const CCarInfoDispatch& Dispatch() const { return m_dispatch.Get(); }
    CCarInfoDispatch& EditDispatch() { return m_dispatch.Edit(); }
    // Writes one dispatch text; an empty text for a vehicle without any makes none
    // (the records carry the texts, mostly empty, in every report).
    void SetDispatchText(std::string CCarInfoDispatch::*field, std::string text) {
        if (text.empty() && !m_dispatch.IsMade()) return;
        m_dispatch.Edit().*field = std::move(text);
    }

    // Two of the byte fields come first: they fill the last two bytes of the base
    // (150 bytes rounded to 152), which takes the record to 584 bytes and its heap
    // block, with the shared pointer's counts, from 624 bytes to 608.
    BYTE m_byViewFlag1 = 0;
    BYTE m_byViewFlag2 = 0;

    std::string m_strDeviceID;
    CCompactText m_strTailText3;
    CCompactText m_strStateText;
    CCompactText m_strStateText2;
    CCompactText m_strLatText;
    CCompactText m_strLngText;
    CCompactText m_strSim;
    CSharedText m_strCompanyName;
    CSharedText m_strBranch;
    CCompactText m_strTailText1;
    CSharedText m_strSupplier;
    CCompactText m_strOwnerPhone;
    CSharedText m_strListText1;
    CSharedText m_strCarType;  // "-1" none
    CSharedText m_strClassKey;
    CCompactText m_strCarKey2;
    CCarDriverList m_arrDriverInfo;
    // Keyed texts, key byte in decimal -> text: out of line, as most vehicles have none.
    CCarInfoPart<std::map<std::string, std::string>> m_mapExtra;

    double m_dLat4 = 0;
    double m_dLng4 = 0;
    double m_dRawLat = 0;
    double m_dRawLng = 0;
    double m_dLat2 = 0;
    double m_dLng2 = 0;
    double m_dWebLat = 0;
    double m_dWebLng = 0;
    double m_dDestLng = -1.0;  // ddmm.mmmm; -1.0 none
    double m_dDestLat = -1.0;
    std::time_t m_tmOverSpeedStart = 0;
    std::time_t m_tmOverSpeedLast = 0;

    std::int32_t m_nUnauthorized = 0;
    std::int32_t m_nFatigueFlag = 0;
    std::int32_t m_bOverSpeed = 0;
    std::int32_t m_nListValue = 0;
    std::int32_t m_bDestination = 0;
    std::int32_t m_nOnlineState = -1;
    std::int32_t m_nDoor1 = 0;
    std::int32_t m_nDoor3 = 0;

    BYTE m_byState = 0;
    BYTE m_bySpeedLimit = 0;
    BYTE m_bStopAlarm = 0;
    BYTE m_bLawUseAlarm = 0;
    BYTE m_byRentState = 255;  // 1..5 rental states, 255 none yet
    BYTE m_byExtraCount = 0;
    BYTE m_byExtraPairCount = 0;
    BYTE m_byLiveByte = 0;

private:
    CCarInfoPart<CCarInfoRent> m_rent;
    CCarInfoPart<CCarInfoAlarms> m_alarms;
    CCarInfoPart<CCarInfoTimetable> m_timetable;
    CCarInfoPart<CCarInfoHistory> m_history;
    CCarInfoPart<CCarInfoAddress> m_address;
    CCarInfoPart<CCarInfoDispatch> m_dispatch;
};
