/*
 * Copies reported state between vehicle records and renders a record as tip text. CopyFrom
 * overwrites plain fields, but merges the keyed texts and treats the dispatch part separately. The
 * tip builders read the out-of-line parts through their const accessors, so showing a tip makes no
 * new part. Application settings choose the layout, and BuildDispatchTipText falls back to
 * BuildTipText when the server flag is not "1".
 */
#include "CarInfo.h"

#include "GbkText.h"
#include "OrvekApp.h"

// The record and the shared pointer's counts take one heap block, 608 bytes up to a
// record of 584 bytes and 16 more beyond (see the member order in CarInfo.h).
static_assert(sizeof(void*) != 8 || sizeof(CCarInfo) <= 584);

namespace {

constexpr std::size_t kMaxTipBytes = 1023;

void AddLine(std::string& out, const std::string& label, const std::string& value) {
    out += label;
    out += ":";
    out += value;
    out += "\r\n";
}

// Takes the day from the end of the text: "20240131" becomes "2024-01-31". The length checks
// matter because substr throws when its start lies past the end; an empty date gives "--".
std::string DateValue(const std::string& date) {
    std::string year = date.substr(0, 4);
    std::string month = date.size() > 4 ? date.substr(4, 2) : std::string();
    std::string day = date.size() >= 2 ? date.substr(date.size() - 2) : date;
    return year + "-" + month + "-" + day;
}

std::string SpeedLine(int speed) { return StrFormat("速度:%d km/h\r\n", speed); }

}  // namespace

void CCarInfo::CopyFrom(const CCarInfo& other) {
    // Copying onto itself would change nothing, and would walk the keyed texts while writing to
    // them.
    if (&other == this) return;
    m_strCarID = other.m_strCarID;
    m_strPlate = other.m_strPlate;
    m_byListByte1 = other.m_byListByte1;
    m_dLatDM = other.m_dLatDM;
    m_dLngDM = other.m_dLngDM;
    m_nDirection = other.m_nDirection;
    m_nSpeed = other.m_nSpeed;
    m_byListByte2 = other.m_byListByte2;
    m_strGpsDate = other.m_strGpsDate;
    m_strGpsTime = other.m_strGpsTime;
    m_listClass = other.m_listClass;

    m_byState = other.m_byState;
    m_strStateText = other.m_strStateText;
    m_strStateText2 = other.m_strStateText2;
    m_strLatText = other.m_strLatText;
    m_strLngText = other.m_strLngText;
    m_bySpeedLimit = other.m_bySpeedLimit;
    m_tmOverSpeedLast = other.m_tmOverSpeedLast;
    m_bOverSpeed = other.m_bOverSpeed;
    m_bStopAlarm = other.m_bStopAlarm;
    m_bLawUseAlarm = other.m_bLawUseAlarm;
    m_strSim = other.m_strSim;
    m_strCompanyName = other.m_strCompanyName;
    m_strBranch = other.m_strBranch;
    m_dRawLat = other.m_dRawLat;
    m_dRawLng = other.m_dRawLng;
    m_dLat2 = other.m_dLat2;
    m_dLng2 = other.m_dLng2;
    m_nListValue = other.m_nListValue;
    m_arrDriverInfo = other.m_arrDriverInfo;
    m_byRentState = other.m_byRentState;
    m_rent = other.m_rent;
    m_alarms = other.m_alarms;
    m_dDestLng = other.m_dDestLng;
    m_dDestLat = other.m_dDestLat;
    m_bDestination = other.m_bDestination;
    m_strCarType = other.m_strCarType;
    m_byExtraCount = other.m_byExtraCount;
    m_byViewFlag1 = other.m_byViewFlag1;
    m_byViewFlag2 = other.m_byViewFlag2;
    m_byExtraPairCount = other.m_byExtraPairCount;
    // Keys present in both records take the other's text, and keys found only here stay. With no
    // keys in the source, Edit is not called and no part is made.
    for (const auto& [key, value] : other.m_mapExtra.Get()) m_mapExtra.Edit()[key] = value;
    m_history = other.m_history;
    // The dispatch texts but the dispatch state, which is the vehicle's own.
    if (m_dispatch.IsMade() || other.m_dispatch.IsMade()) {
        const CCarInfoDispatch& from = other.Dispatch();
        // Reached when either record has the part. If only this one does, the source's initial
        // values replace the three texts here; if neither does, the test above avoids making an
        // empty part.
        CCarInfoDispatch& to = m_dispatch.Edit();
        to.m_strExtraText = from.m_strExtraText;
        to.m_strWaybill = from.m_strWaybill;
        to.m_strDriverInfo = from.m_strDriverInfo;
    }
}

std::string CCarInfo::GetDriverListText() const {
    std::string text;
    for (std::string_view item : m_arrDriverInfo) {
        text += item;
        text += "  ";
    }
    return gbk::Left(text, kMaxTipBytes);
}

// Replaces the whole of out. A non-empty m_strSpecialCarNum becomes the label of the plate line
// and also leaves out the vehicle type, waybill and driver lines. The other lines appear even with
// an empty value, except the owner's phone.
void CCarInfo::BuildTipText(std::string& out) const {
    const COrvekApp* app = COrvekApp::GetApp();
    std::string special = app ? app->m_strSpecialCarNum : std::string();
    out.clear();
    AddLine(out, special.empty() ? "车牌" : special, m_strPlate);
    if (special.empty() && !m_strCarType.empty() && m_strCarType != "-1") AddLine(out, "车型", m_strCarType);
    out += SpeedLine(m_nSpeed);
    AddLine(out, "状态", m_strStateText);
    AddLine(out, "日期", DateValue(m_strGpsDate));
    AddLine(out, "时间", m_strGpsTime);
    AddLine(out, "分公司", m_strBranch);
    if (special.empty()) {
        if (!Dispatch().m_strWaybill.empty()) AddLine(out, "电子运单", Dispatch().m_strWaybill);
        if (!Dispatch().m_strDriverInfo.empty()) AddLine(out, "驾驶员信息", Dispatch().m_strDriverInfo);
        for (std::string_view driver : m_arrDriverInfo) AddLine(out, "驾驶员信息", std::string(driver));
    }
    AddLine(out, "位置", Address().m_strPosition);
    AddLine(out, "路名", Address().m_strRoadName);
    AddLine(out, "路口", Address().m_strCrossing);
    if (!m_strOwnerPhone.empty()) AddLine(out, "车主电话", m_strOwnerPhone);
    // The plate line is added in every case, so there are at least two bytes to remove. This must
    // come before the limit below, which could otherwise cut into the line break and leave this
    // step removing text.
    out.resize(out.size() - 2);  // the last line has no line break
    out = gbk::Left(out, kMaxTipBytes);
}

// Three layouts: flag "1" with a big-screen URL gives plate, state and dispatch state; flag "1"
// alone gives a short labelled list; anything else, including no application object, gives the
// full tip. The first two keep their final line break unless the byte limit cuts it off.
void CCarInfo::BuildDispatchTipText(std::string& out) const {
    const COrvekApp* app = COrvekApp::GetApp();
    bool serverFlag = app && app->m_strServerFlag == "1";
    if (serverFlag && !app->m_strBigScreenUrl.empty()) {
        out = m_strPlate + " \r\n" + m_strStateText + "\r\n" +
              (Dispatch().m_strDispatchState.empty() ? std::string("调度状态") : Dispatch().m_strDispatchState) + "\r\n";
    } else if (serverFlag) {
        out.clear();
        AddLine(out, "车牌", m_strPlate);
        out += SpeedLine(m_nSpeed);
        AddLine(out, "状态", m_strStateText);
        AddLine(out, "日期", DateValue(m_strGpsDate));
        AddLine(out, "时间", m_strGpsTime);
    } else {
        BuildTipText(out);
        // BuildTipText has already applied the byte limit.
        return;
    }
    out = gbk::Left(out, kMaxTipBytes);
}
