// The record parsers of the server link: one per command byte. Each reads its
// record under the table lock and lets the lock go before it tells any window.
#include "ClientMessages.h"
#include "GbkText.h"
#include "Log.h"
#include "Messages.h"
#include "OrvekApp.h"
#include "RecyclePool.h"
#include "SocketManager.h"

#include <cmath>
#include <cstdarg>
#include <ctime>

namespace {

// A failure that a stream of records can bring with every record (a server sending
// old positions again, records of vehicles the list lacks): per cause, each of the
// first vehicles is named once and the rest is counted (CLog::LogFlood). The text is
// formatted only for a line that is written.
void LogRecordFailure(const char* cause, std::string_view id, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void LogRecordFailure(const char* cause, std::string_view id, const char* format, ...) {
    if (!CLog::CountFlood(0, cause, id)) return;
    va_list args;
    va_start(args, format);
    std::string text = StrFormatV(format, args);
    va_end(args);
    CLog::LogString(0, text);
}

// The same for a failure whose text is its cause: the vehicle's ID follows it.
void LogRecordFailure(const char* cause, const std::string& id) {
    LogRecordFailure(cause, id, "%s strCarID is %s", cause, id.c_str());
}

std::string TimeText(const std::string& hhmmss) { return CCarStatusRecord::TimeText(hhmmss); }

// A vehicle's tree label written into OUT: "plate(state)", the plate alone for no
// state unless ALWAYS.
void PutLabel(std::string& out, const std::string& plate, std::string_view state, bool always) {
    out.assign(plate);
    if (state.empty() && !always) return;
    out.append(1, '(').append(state).append(1, ')');
}

std::string Label(const std::string& plate, const std::string& state) {
    std::string label;
    PutLabel(label, plate, state, false);
    return label;
}

// The path's own nodes are written over, so a path filled again (a change taken
// back from its pool) allocates only for what it grew by.
void FillPath(std::list<std::string>& path, const std::string& state, const CCarClassPath& classes) {
    auto at = path.begin();
    auto put = [&path, &at](const std::string& text) {
        if (at == path.end()) {
            path.push_back(text);
        } else {
            *at = text;
            ++at;
        }
    };
    put(state);
    for (const CSharedText& c : classes) put(c);
    path.erase(at, path.end());
}

// A vehicle's state change folded into its earlier one that still waits: from the
// earlier one's old state straight to the new one, with the latest mark.
bool MergeTreeChange(CUiPostQueue::Entry& waiting, CUiPostQueue::Entry& incoming) {
    auto* w = reinterpret_cast<TreeCarChange*>(waiting.lParam);
    const auto* in = reinterpret_cast<const TreeCarChange*>(incoming.lParam);
    if (!w || !in || w->plate != in->plate) return false;
    w->label = in->label;
    w->classKey = in->classKey;
    w->state = in->state;
    w->path = in->path;
    w->mark = in->mark;
    return true;
}

// The state field of records 'P' and 'Q': the state text is what comes before the
// first ",", the second state text what comes after it (kept when there is none).
void SetStateTexts(CCarInfo& ci, const std::string& states) {
    std::string state, rest = ci.m_strStateText2;
    CRecordFieldReader::SplitAt(states, ",", state, rest);
    ci.m_strStateText = state;
    ci.m_strStateText2 = rest;
}

bool RentEdition() {
    COrvekApp* app = COrvekApp::GetApp();
    return app && app->m_strFunctionType == "RENT";
}

const char* kCarStateTitle = "运营状况";

bool Digits(const std::string& s, std::size_t from, std::size_t count) {
    for (std::size_t i = from; i < from + count; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// Whether the new GPS time (YYYYMMDD, HHMMSS) lies before the stored one (YYYYMMDD,
// HH:MM:SS). Well-formed texts order as their times do and are compared as text:
// converting both to local time for every position record would cost more than the
// rest of the record. Anything else takes the time conversion with its fall-backs.
bool IsEarlier(const std::string& date, const std::string& time, const std::string& oldDate,
               const std::string& oldTime) {
    if (date.size() == 8 && oldDate.size() == 8 && time.size() == 6 && oldTime.size() == 8 && Digits(date, 0, 8) &&
        Digits(oldDate, 0, 8) && Digits(time, 0, 6) && Digits(oldTime, 0, 2) && Digits(oldTime, 3, 2) &&
        Digits(oldTime, 6, 2) && oldTime[2] == ':' && oldTime[5] == ':' && date.compare(4, 2, "01") >= 0 &&
        date.compare(4, 2, "12") <= 0 && date.compare(6, 2, "01") >= 0 && date.compare(6, 2, "31") <= 0 &&
        oldDate.compare(4, 2, "01") >= 0 && oldDate.compare(4, 2, "12") <= 0 && oldDate.compare(6, 2, "01") >= 0 &&
        oldDate.compare(6, 2, "31") <= 0 && date.compare(0, 4, "1970") >= 0 && oldDate.compare(0, 4, "1970") >= 0) {
        const int byDate = date.compare(oldDate);
        if (byDate != 0) return byDate < 0;
        const char old[6] = {oldTime[0], oldTime[1], oldTime[3], oldTime[4], oldTime[6], oldTime[7]};
        return time.compare(0, 6, old, 6) < 0;
    }
    return CRecordFieldReader::MakeGpsTime(date, TimeText(time)) < CRecordFieldReader::MakeGpsTime(oldDate, oldTime);
}

}  // namespace

// State changes handed to the trees come back when delivered.
struct CSocketManager::TreeChangePool : CRecyclePool<TreeCarChange> {};

// ---------------------------------------------------------------- 'P'

int CSocketManager::SaveCarLastInfo_0x50(const BYTE* r, int L) {
    int c = 0;
    std::string date = ReadFixedString(r, 8, c, L);
    c += 8;
    std::string time = ReadFixedString(r, 6, c, L);
    if (time.size() != 6) {
        LogRecordFailure("CSocketManager::SaveCarLastInfo_0x50 strCurrTime.GetLength()!=6", {},
                         "CSocketManager::SaveCarLastInfo_0x50 当前时间为: %s strCurrTime.GetLength()!=6", time.c_str());
        return 0;
    }
    c += 6;
    std::string id = gbk::Trim(ReadZString(r, c, L));
    {
        CAutoLock lock(m_csTable);
        if (m_mapCarList.count(id)) {
            LogRecordFailure("CSocketManager::SaveCarLastInfo_0x50 m_mapCarList.LookupKey", id);
            return 0;
        }
    }
    // The record is read whole before anything is filed: a dropped record leaves
    // nothing behind in the table or the lookup maps.
    auto car = std::make_shared<CCarInfo>();
    CCarInfo& ci = *car;
    ci.m_strGpsDate = date;
    ci.m_strGpsTime = TimeText(time);
    ci.m_strCarID = id;
    if (!ReadCarPosition(r, c, L, &ci)) {
        LogRecordFailure("CSocketManager::SaveCarLastInfo_0x50 ReadCarPosition failed", id);
        return 0;
    }
    if (c + 2 < L) { ci.m_nSpeed = static_cast<std::int16_t>(ReadWordAt(r, c, L)); c += 2; }
    if (c + 2 < L) { ci.m_nDirection = static_cast<std::int16_t>(ReadWordAt(r, c, L)); c += 2; }
    ci.m_byState = ReadByteAt(r, c++, L);
    if (c + 4 < L) { ci.m_nListValue = static_cast<std::int32_t>(ReadDwordAt(r, c, L)); c += 4; }
    if (!ReadBinaryLatLng(r, c, L, &ci)) {
        LogRecordFailure("CSocketManager::SaveCarLastInfo_0x50 ReadBinaryLatLng failed", id);
        return 0;
    }
    ReadZString(r, c, L);
    SetStateTexts(ci, ReadZString(r, c, L));
    ci.m_strCompanyName = ReadZString(r, c, L);
    ci.m_strPlate = ReadZString(r, c, L);
    int classes = ReadByteAt(r, c++, L);
    ci.m_listClass.clear();
    ci.m_listClass.push_front(ci.m_strCompanyName);
    for (int k = 0; k < classes; ++k) {
        std::string name = ReadZString(r, c, L);
        if (k == 0) ci.m_strBranch = name;
        ci.m_listClass.push_front(name);
    }
    ci.m_strSim = ReadZString(r, c, L);
    ci.m_byListByte1 = ReadByteAt(r, c++, L);
    ci.m_bySpeedLimit = ReadByteAt(r, c++, L);
    ci.m_byListByte2 = ReadByteAt(r, c++, L);
    int drivers = ReadByteAt(r, c++, L);
    ci.m_arrDriverInfo.clear();
    for (int k = 0; k < drivers; ++k) {
        std::string a = ReadZString(r, c, L);
        if (a.empty()) continue;
        std::string b = ReadZString(r, c, L);
        std::string d = ReadZString(r, c, L);
        ci.m_arrDriverInfo.push_back(a + "|" + b + "|" + d);
    }
    const std::string pair = ci.m_strCompanyName + ":" + ci.m_strBranch;
    ci.m_strListText1 = ReadZString(r, c, L);
    ci.m_strCarType = ReadZString(r, c, L);
    if (c + 1 < L) {
        ci.m_byExtraCount = ReadByteAt(r, c++, L);
        for (int k = 0; k < ci.m_byExtraCount; ++k)
            ci.SetDispatchText(&CCarInfoDispatch::m_strExtraText, ReadZString(r, c, L));
    }
    ci.m_byExtraPairCount = ReadByteAt(r, c++, L);
    for (int k = 0; k < ci.m_byExtraPairCount; ++k) {
        int key = ReadByteAt(r, c++, L);
        ci.m_mapExtra.Edit()[StrFormat("%d", key)] = ReadZString(r, c, L);
    }
    ci.m_strClassKey = ReadZString(r, c, L);
    ci.m_strCarKey2 = ReadZString(r, c, L);
    if (c + 1 < L) {
        if (!ReadThirdPosition(r, c, L, &ci)) {
            LogRecordFailure("CSocketManager::SaveCarLastInfo_0x50 ReadThirdPosition failed", id);
            return 0;
        }
    }
    if (c < L) ci.m_strTailText1 = ReadZString(r, c, L);
    if (c < L) ci.m_strSupplier = ReadZString(r, c, L);
    if (c < L) ci.m_strOwnerPhone = ReadZString(r, c, L);
    if (c < L) {
        ci.m_nUnauthorized = ReadByteAt(r, c++, L) == 1 ? 1 : 0;
        ci.m_strTailText3 = ReadZString(r, c, L);
        if (!ReadFourthPosition(r, c, L, &ci)) {
            LogRecordFailure("CSocketManager::SaveCarLastInfo_0x50 ReadFourthPosition failed", id);
            return 0;
        }
        ci.m_strDeviceID = ReadZString(r, c, L);
    }
    CopyDispatchState(ci);
    {
        CAutoLock lock(m_csTable);
        if (!FileCar(car)) {
            LogRecordFailure("CSocketManager::SaveCarLastInfo_0x50 m_mapCarList.LookupKey", id);
            return 0;
        }
        m_arrCarID.push_back(id);
        if (std::find(m_arrClassPairs.begin(), m_arrClassPairs.end(), pair) == m_arrClassPairs.end())
            m_arrClassPairs.push_back(pair);
        if (ci.m_strCarKey2 != "-1") {
            m_mapKeyToCar.emplace(ci.m_strCarKey2, id);
            m_mapCarToKey[id] = ci.m_strCarKey2;
        }
    }
    FileNewCarInTrees(ci);
    return 1;
}

bool CSocketManager::TakesTreeBatches() const {
    return m_nTreeBatchSize > 0 && m_pHost && m_pHost->TakesTreeBatches() && MainWndIsWindow();
}

void CSocketManager::FileNewCarInTrees(const CCarInfo& ci) {
    const std::string label = Label(ci.m_strPlate, ci.m_strStateText);
    if (TakesTreeBatches()) {
        // Three trips to the interface thread per vehicle took most of a fill's time;
        // a batch is filed in one turn there, its counts written once.
        if (!m_pTreeBatch) {
            m_pTreeBatch = std::make_unique<TreeCarBatch>();
            m_pTreeBatch->reserve(static_cast<std::size_t>(m_nTreeBatchSize));
        }
        TreeCarFiling& car = m_pTreeBatch->emplace_back();
        car.label = label;
        car.classKey = ci.m_strClassKey;
        car.plate = ci.m_strPlate;
        car.state = ci.m_strStateText;
        FillPath(car.path, ci.m_strStateText, ci.m_listClass);
        car.mark = ci.m_nUnauthorized == 1 ? 1 : 0;
        if (static_cast<int>(m_pTreeBatch->size()) >= m_nTreeBatchSize) FlushTreeBatch();
        return;
    }
    // One vehicle at a time: the insert, its move and its mark in one turn of the
    // interface thread, in the queue's order.
    std::list<std::string> path;
    FillPath(path, ci.m_strStateText, ci.m_listClass);
    QueueOnUi([this, label, classKey = std::string(ci.m_strClassKey), plate = ci.m_strPlate,
               state = std::string(ci.m_strStateText), path = std::move(path), mark = ci.m_nUnauthorized == 1] {
        void* item = m_pHost ? m_pHost->InsertCarInStateTree(label, classKey) : nullptr;
        SendTreeMove(WM_STATETREE_SETCAR, plate, state, path);
        if (mark && m_pHost) m_pHost->SetTreeItemMark(item, 1);
    });
}

// ---------------------------------------------------------------- 'H' and 'I'

int CSocketManager::SaveCarLastInfo_0x48(const BYTE* r, int L) {
    int c = 0;
    std::string date = ReadFixedString(r, 8, c, L);
    c += 8;
    std::string time = ReadFixedString(r, 6, c, L);
    if (time.size() != 6) {
        LogRecordFailure("CSocketManager::SaveCarLastInfo_0x48 strCurrTime.GetLength()!=6", {},
                         "CSocketManager::SaveCarLastInfo_0x48 当前时间为: %s strCurrTime.GetLength()!=6", time.c_str());
        return 0;
    }
    c += 6;
    // Read straight into the form the table keeps.
    CCarStatusRecord item;
    item.SetDate(date);
    item.SetTime(time);
    const std::string id = gbk::Trim(ReadZString(r, c, L));
    ReadStatusPosition(r, c, L, &item);
    auto file = [&] {
        CAutoLock lock(m_csTable);
        m_mapStatusItems.emplace(id, std::move(item));
    };
    if (c + 2 >= L) { file(); return 0; }
    item.m_nSpeed = static_cast<std::int16_t>(ReadWordAt(r, c, L));
    c += 2;
    if (c + 2 >= L) { file(); return 0; }
    item.m_nDirection = static_cast<std::int16_t>(ReadWordAt(r, c, L));
    c += 2;
    const BYTE state = ReadByteAt(r, c++, L);
    std::string dt = ReadFixedString(r, 14, c, L);
    if (dt.size() != 14) return 0;
    c += 14;
    item.SetDataTime(dt);
    const BYTE s1 = ReadByteAt(r, c++, L), s2 = ReadByteAt(r, c++, L);
    const BYTE s3 = ReadByteAt(r, c++, L), s4 = ReadByteAt(r, c++, L);
    item.SetStateAndStatus(state, s1, s2, s3, s4);
    item.m_strText1 = ReadZString(r, c, L);
    item.m_strText2 = ReadZString(r, c, L);
    item.SetTailByte(ReadByteAt(r, c++, L));
    file();
    return 1;
}

int CSocketManager::SaveCarLastInfo_0x49(const BYTE* r, int L) {
    int c = 0;
    std::string date = ReadFixedString(r, 8, c, L);
    c += 8;
    std::string time = ReadFixedString(r, 6, c, L);
    if (time.size() != 6) {
        LogRecordFailure("CSocketManager::SaveCarLastInfo_0x49 strCurrTime.GetLength()!=6", {},
                         "CSocketManager::SaveCarLastInfo_0x49 当前时间为: %s strCurrTime.GetLength()!=6", time.c_str());
        return 0;
    }
    c += 6;
    std::string id = gbk::Trim(ReadZString(r, c, L));
    // Found without the lock, as the position records find their vehicle: the
    // parsers are the only writers of the table, and its entries never move.
    CCarStatusRecord* item = m_mapStatusItems.Get(id);
    if (!item) return 1;
    {
        CAutoLock lock(m_csTable);
        // Each value is stored as it is read, so where the record ends early what was
        // read until then stays.
        item->SetDate(date);
        item->SetTime(time);
        ReadStatusPosition(r, c, L, item);
        if (c + 2 >= L) return 0;
        std::int16_t speed = static_cast<std::int16_t>(ReadWordAt(r, c, L));
        c += 2;
        if (c + 2 >= L) return 0;
        std::int16_t direction = static_cast<std::int16_t>(ReadWordAt(r, c, L));
        c += 2;
        item->m_nSpeed = speed;
        item->m_nDirection = direction;
        BYTE state = ReadByteAt(r, c++, L);
        std::string dt = ReadFixedString(r, 14, c, L);
        if (dt.size() != 14) return 0;
        c += 14;
        item->SetDataTime(dt);
        const BYTE s1 = ReadByteAt(r, c++, L), s2 = ReadByteAt(r, c++, L);
        const BYTE s3 = ReadByteAt(r, c++, L), s4 = ReadByteAt(r, c++, L);
        item->SetStateAndStatus(state, s1, s2, s3, s4);
    }
    if (MainWndIsWindow()) {
        HWND v = ViewByTitle(m_pMonitorStateView, "监控状态");
        // The copy is made only for a view that takes it; the view repaints the
        // vehicle's row from the table, so one message while one waits will do.
        const auto key = reinterpret_cast<std::uintptr_t>(item);
        if (v && ::IsWindow(v) && (IsUiThread() || !m_uiQueue.Waits(v, WM_CAR_STATUS, key))) {
            auto copy = std::make_shared<CCarStatusItem>();
            {
                CAutoLock lock(m_csTable);
                *copy = item->Expand(id);
            }
            CUiPostQueue::Entry entry {v, WM_CAR_STATUS, reinterpret_cast<WPARAM>(copy.get()), 0, copy, nullptr};
            if (IsUiThread()) m_uiQueue.Send(std::move(entry));
            else m_uiQueue.PostMerged(std::move(entry), key, &CUiPostQueue::KeepWaiting);
        }
    }
    return 1;
}

// ---------------------------------------------------------------- 'Q'

int CSocketManager::AnalyUpLoadData_0x51(const BYTE* r, int L) {
    if (!MainWndIsWindow()) return 0;
    int c = 0;
    const std::string dataTime = ReadFixedString(r, 14, 0, L);
    std::string date = ReadFixedString(r, 8, c, L);
    c += 8;
    std::string time = ReadFixedString(r, 6, c, L);
    if (time.size() != 6) {
        LogRecordFailure("CSocketManager::AnalyUpLoadData_0x51 strTemp.GetLength()!=6", {},
                         "CSocketManager::AnalyUpLoadData_0x51 strTemp is %s \tstrTemp.GetLength()!=6", time.c_str());
        return 0;
    }
    c += 6;
    std::string id = ReadZString(r, c, L);
    const bool history = m_bHistoryLink != 0;

    // On the main link the table's own pointer: a copy's count would be written for
    // every record on the line that the interface thread's copies (posted reports)
    // write too. The record stays filed while the parser runs.
    const CarPtr* filed = nullptr;
    CarPtr point;  // history link: the record of this point
    std::string oldState;
    std::string title;
    CCriticalSection* tableLock = &m_csTable;
    if (!history) {
        // The parsers are the table's only writers (ClearCarData runs with no parser
        // alive), so the parser finds the vehicle without the lock: the lock is held
        // for the record's writes only, not for the look-up's trips to memory, and is
        // handed over once a record instead of twice.
        const auto it = m_mapCarList.find(id);
        if (it == m_mapCarList.end() || !it->second) {
            LogRecordFailure("CSocketManager::AnalyUpLoadData_0x51 strCarID 没有找到", id,
                             "CSocketManager::AnalyUpLoadData_0x51 strCarID is %s 没有找到", id.c_str());
            return 0;
        }
        filed = &it->second;
    } else {
        title = m_strViewTitle;
        CSocketManager* main = m_pHost ? m_pHost->GetMainLink() : nullptr;
        CarPtr source = main ? main->FindCar(id) : nullptr;
        if (!source) {
            LogRecordFailure("CSocketManager::AnalyUpLoadData_0x51 strCarID 没有找到", id,
                             "CSocketManager::AnalyUpLoadData_0x51 strCarID is %s 没有找到", id.c_str());
            return 0;
        }
        point = std::make_shared<CCarInfo>();
        CCarTableLock mainLock(*main);
        point->CopyFrom(*source);
        point->m_strCarID = source->m_strCarID;
        point->m_strPlate = source->m_strPlate;
    }
    const CarPtr& car = history ? point : *filed;
    bool item21 = false;
    {
        CAutoLock lock(*tableLock);
        CCarInfo& ci = *car;
        if (!history) {
            if (IsEarlier(date, time, ci.m_strGpsDate, ci.m_strGpsTime)) {
                // The difference costs two local-time conversions: made for a written line only.
                CLog::LogFlood(0, "CSocketManager::AnalyUpLoadData_0x51 ts.GetTotalSeconds() < 0", id, [&] {
                    long long diff = static_cast<long long>(MakeGpsTime(date, TimeText(time))) -
                                     static_cast<long long>(MakeGpsTime(ci.m_strGpsDate, ci.m_strGpsTime));
                    return StrFormat("CSocketManager::AnalyUpLoadData_0x51 ts.GetTotalSeconds() is %lld strCarID is %s",
                                     diff, id.c_str());
                });
                return 0;
            }
            oldState = ci.m_strStateText;
            title = ci.m_strPlate;
        }
        ci.m_strGpsDate = date;
        ci.m_strGpsTime = TimeText(time);
        const CCarInfoAlarms& alarms = ci.Alarms();
        if (ci.m_bStopAlarm) ci.m_bStopAlarm = static_cast<BYTE>(CompareTime(dataTime, alarms.m_strStopTime2, 100));
        if (ci.m_bLawUseAlarm) ci.m_bLawUseAlarm = static_cast<BYTE>(CompareTime(dataTime, alarms.m_strLawUseTime2, 100));

        auto fail = [&] {
            LogRecordFailure("CSocketManager::AnalyUpLoadData_0x51 Failed", id);
            return 0;
        };
        // Item 5: on the main link the old position stays unless the new one is whole.
        int posOk;
        if (history) {
            posOk = ReadCarPosition(r, c, L, &ci);
            if (!posOk) return fail();
        } else {
            m_scratch.m_dLatDM = m_scratch.m_dLngDM = m_scratch.m_dRawLat = m_scratch.m_dRawLng = 0;
            posOk = ReadCarPosition(r, c, L, &m_scratch);
            if (posOk) {
                ci.m_dLatDM = m_scratch.m_dLatDM;
                ci.m_dLngDM = m_scratch.m_dLngDM;
                ci.m_strLatText = m_scratch.m_strLatText;
                ci.m_strLngText = m_scratch.m_strLngText;
                ci.m_dRawLat = m_scratch.m_dRawLat;
                ci.m_dRawLng = m_scratch.m_dRawLng;
            }
        }
        if (!(c + 2 < L)) return fail();
        ci.m_nSpeed = static_cast<std::int16_t>(ReadWordAt(r, c, L));
        c += 2;
        if (!(c + 2 < L)) return fail();
        std::int16_t heading = static_cast<std::int16_t>(ReadWordAt(r, c, L));
        c += 2;
        if (history || posOk) ci.m_nDirection = heading;
        ci.m_byState = ReadByteAt(r, c++, L);
        if (!(c + 4 < L)) return fail();
        ci.m_nListValue = static_cast<std::int32_t>(ReadDwordAt(r, c, L));
        c += 4;
        if (!ReadBinaryLatLng(r, c, L, &ci) && history) return fail();
        ReadZString(r, c, L);
        SetStateTexts(ci, ReadZString(r, c, L));
        do {
            if (!(c < L)) break;
            ci.m_byExtraCount = ReadByteAt(r, c++, L);
            for (int k = 0; k < ci.m_byExtraCount; ++k)
                ci.SetDispatchText(&CCarInfoDispatch::m_strExtraText, ReadZString(r, c, L));
            if (history) {
                if (!(c < L)) break;
                CCarInfoHistory& hist = ci.EditHistory();
                hist.m_byHistByte = ReadByteAt(r, c++, L);
                hist.m_strHistText1 = ReadZString(r, c, L);
                hist.m_strHistText2 = ReadZString(r, c, L);
            } else {
                if (!(c < L)) break;
                ci.m_byLiveByte = ReadByteAt(r, c++, L);
            }
            if (!(c < L)) break;
            if (!ReadThirdPosition(r, c, L, &ci) && history) return fail();
            if (!(c < L)) break;
            ci.SetDispatchText(&CCarInfoDispatch::m_strWaybill, ReadZString(r, c, L));
            ci.SetDispatchText(&CCarInfoDispatch::m_strDriverInfo, ReadZString(r, c, L));
            if (!(c < L)) break;
            ci.m_nDoor1 = ReadByteAt(r, c++, L);
            ci.m_nDoor3 = ReadByteAt(r, c++, L);
            ci.m_nFatigueFlag = ReadByteAt(r, c++, L);
            if (!(c < L)) break;
            ci.m_nUnauthorized = ReadByteAt(r, c++, L);
            item21 = true;
            ci.m_strTailText3 = ReadZString(r, c, L);
            if (!ReadFourthPosition(r, c, L, &ci)) return fail();
        } while (false);
        CopyDispatchState(ci);
    }
    CCarInfo& ci = *car;
    // The unauthorized-vehicle and multi-vehicle views are found now and updated in
    // the one trip with the other views below: what they read of the record (plate,
    // outlet, positions, state, heading, dispatch state) is not changed in between,
    // and each trip to the interface thread is a wait for the parse thread.
    const HWND unauthorized = item21 && ci.m_nUnauthorized == 1 ? ViewByTitle(m_pUnauthorizedView, "未授权车辆") : nullptr;
    HWND multi = m_pHost ? m_pHost->FindViewByTitle(kMultiMonitorTitle) : nullptr;
    // It draws the tracks of the vehicles ticked in its tree only.
    if (multi && !m_pHost->ViewWants(multi, ci)) multi = nullptr;

    // Moved in the trees even when the link is stopping: the table holds the new
    // state already, and a stop delivers what the parser queued.
    if (!history && ci.m_strStateText != oldState && TakesTreeBatches()) {
        // One queued message instead of two round trips and two moves: it comes
        // after the batches queued before it, so it never overtakes a new vehicle.
        if (!m_pTreeChangePool) m_pTreeChangePool = std::make_shared<TreeChangePool>();
        std::shared_ptr<TreeCarChange> change = m_pTreeChangePool->Take();
        // Written over the texts' own storage: a change taken back from the pool
        // keeps its texts' room, which a text built and moved in would give up.
        PutLabel(change->label, ci.m_strPlate, ci.m_strStateText.view(), false);
        PutLabel(change->oldLabel, ci.m_strPlate, oldState, true);
        change->classKey.assign(static_cast<const std::string&>(ci.m_strClassKey));
        change->plate.assign(ci.m_strPlate);
        change->oldState.assign(oldState);
        change->state.assign(ci.m_strStateText.view());
        FillPath(change->oldPath, oldState, ci.m_listClass);
        FillPath(change->path, ci.m_strStateText, ci.m_listClass);
        change->mark = ci.m_nUnauthorized;
        FlushTreeBatch();
        CUiPostQueue::Entry entry {MainWnd(), WM_TREE_CHANGE_CAR, 0, reinterpret_cast<LPARAM>(change.get()), change, nullptr};
        if (IsUiThread()) m_uiQueue.Send(std::move(entry));
        else m_uiQueue.PostMerged(std::move(entry), reinterpret_cast<std::uintptr_t>(car.get()), &MergeTreeChange);
    } else if (!history && ci.m_strStateText != oldState) {
        // The update, both moves and the mark in one turn of the interface thread,
        // queued behind the vehicles filed before.
        std::list<std::string> oldPath, path;
        FillPath(oldPath, oldState, ci.m_listClass);
        FillPath(path, ci.m_strStateText, ci.m_listClass);
        QueueOnUi([this, label = Label(ci.m_strPlate, ci.m_strStateText), classKey = std::string(ci.m_strClassKey),
                   oldLabel = ci.m_strPlate + "(" + oldState + ")", plate = ci.m_strPlate,
                   state = std::string(ci.m_strStateText), oldPath = std::move(oldPath), path = std::move(path),
                   mark = static_cast<int>(ci.m_nUnauthorized)] {
            void* item = m_pHost ? m_pHost->UpdateCarInStateTree(label, classKey, oldLabel) : nullptr;
            SendTreeMove(WM_STATETREE_RESETCAR, plate, std::string(), oldPath);
            SendTreeMove(WM_STATETREE_SETCAR, plate, state, path);
            if (m_pHost) m_pHost->SetTreeItemMark(item, mark);
        });
    }
    if (ci.m_bDestination) {
        CAutoLock lock(*tableLock);
        double lng = ParseDdmmValue(ci.m_dDestLng, TRUE);
        double lat = ParseDdmmValue(ci.m_dDestLat, FALSE);
        if (lng <= 1 || lat <= 1) ci.m_bDestination = 0;
        else if (GetDistance(ci.m_dRawLng, ci.m_dRawLat, lng, lat) / 100 < 300) ci.m_bDestination = 0;
    }
    if (!history && m_bParsing) {
        CheckOverSpeedAlarm(car);
        PostCopy(WantingAlarmWindow(CServerLinkHost::IllegalDriveGrid, ci), WM_ALARM_ILLEGALDRIVE, car);
        PostCar(WantingAlarmWindow(CServerLinkHost::FatigueGrid, ci), WM_CAR_UPLOAD, car);
        COrvekApp* app = COrvekApp::GetApp();
        if (app && app->m_strKsbjSpeed == "1") CheckOverSpeedDialog(car);
        if (app && app->m_strKsbjTire == "1") CheckFatigue(car);
    }
    m_pCarView = m_pHost->FindViewByTitle(title);
    // The windows that read the record get it as it stands at this report: a
    // history link's point is a record of its own; a live one's is copied once for
    // all of them. The state list repaints the vehicle's row from the table.
    std::shared_ptr<CCarInfo> snap;
    auto record = [&]() -> const std::shared_ptr<CCarInfo>& { return history ? point : Snapshot(ci, snap); };
    // A window is asked whether it is open once a record (the queue drops what is
    // queued for one that has gone since).
    auto queueRecord = [&](HWND hWnd, UINT message, LPARAM lParam) {
        if (!hWnd || !::IsWindow(hWnd)) return;
        const std::shared_ptr<CCarInfo>& copy = record();
        QueueLive(hWnd, message, reinterpret_cast<WPARAM>(copy.get()), lParam, copy);
    };
    queueRecord(unauthorized, WM_CAR_DATA_UPDATE, 0);
    queueRecord(multi, WM_CAR_DATA_UPDATE, 0);
    // A history link's points are for the window that asked for them: the vehicle
    // window of that plate, or the track playback window.
    const int requester = history ? HistoryRequester() : 0;
    if (requester != 1) queueRecord(m_pCarView, WM_MONITOR_CAR_UPDATE, m_bHistoryLink);
    if (!history)
        QueueCurrent(ViewByTitle(m_pCarStateView, kCarStateTitle), WM_CAR_DATA_UPDATE, car,
                     CarDoorsParam(ci.m_nDoor1, ci.m_nDoor3));
    // lParam names the table's record, by which the list keeps what it knows of the
    // vehicle (never read through it). Where no other window took the whole record,
    // the list gets a copy of what it reads: most of a record is none of its business.
    if (const HWND overSpeed = ViewByTitle(m_pOverSpeedView, "超速监控"); overSpeed && ::IsWindow(overSpeed)) {
        const LPARAM filed = history ? 0 : reinterpret_cast<LPARAM>(car.get());
        if (history || snap) {
            const std::shared_ptr<CCarInfo>& copy = record();
            QueueLive(overSpeed, WM_OVERSPEED_UPDATE, reinterpret_cast<WPARAM>(copy.get()), filed, copy);
        } else {
            std::shared_ptr<CCarInfo> part = PartialSnapshot(ci, &CopyOverSpeedFields);
            QueueLive(overSpeed, WM_OVERSPEED_UPDATE, reinterpret_cast<WPARAM>(part.get()), filed, part);
        }
    }
    if (history && requester == 1 && ci.m_strPlate == GetPlaybackPlate())
        queueRecord(m_pHost->FindViewByTitle("轨迹回放窗口"), WM_HISTORY_POINT, 0);
    return 1;
}

void CSocketManager::CheckOverSpeedAlarm(const CarPtr& car) {
    // The parse thread is the only writer of the records: it reads this one
    // unlocked, and locks the table only for a write, which most reports of a
    // vehicle over its limit do not make.
    CCarInfo& ci = *car;
    if (ci.m_strStateText != "正常" && ci.m_strStateText != "行驶") return;
    if (ci.m_nSpeed < static_cast<std::int16_t>(ci.m_bySpeedLimit)) {
        if (ci.m_bOverSpeed) {
            CAutoLock lock(m_csTable);
            ci.m_bOverSpeed = 0;
        }
        return;
    }
    if (!ci.m_strGpsTime.empty() && !ci.m_bOverSpeed) {
        std::string date = ci.m_strGpsDate;
        if (date.empty()) {
            std::time_t now = std::time(nullptr);
            std::tm tm {};
            localtime_r(&now, &tm);
            date = StrFormat("%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
        }
        const std::time_t t = MakeGpsTime(date, ci.m_strGpsTime);
        CAutoLock lock(m_csTable);
        ci.m_tmOverSpeedStart = t;
        ci.m_tmOverSpeedLast = t;
        ci.m_bOverSpeed = 1;
    }
    if (MainWndIsWindow()) PostCar(MainWnd(), WM_ALARM_OVERSPEED, car);
}

void CSocketManager::CheckOverSpeedDialog(const CarPtr& car) {
    bool post = false, show = false;
    {
        CAutoLock lock(m_csTable);
        CCarInfo& ci = *car;
        auto it = m_mapOverSpeed.find(ci.m_strCarID);
        if (ci.m_strStateText != "正常" && ci.m_strStateText != "行驶") {
            if (it != m_mapOverSpeed.end()) { m_mapOverSpeed.erase(it); post = true; }
        } else if (ci.m_nSpeed < static_cast<std::int16_t>(ci.m_bySpeedLimit)) {
            ci.m_bOverSpeed = 0;
            if (it != m_mapOverSpeed.end()) { m_mapOverSpeed.erase(it); post = true; }
        } else if (it == m_mapOverSpeed.end() && !ci.m_strGpsTime.empty()) {
            std::time_t t = MakeGpsTime(ci.m_strGpsDate, ci.m_strGpsTime);
            if (!ci.m_bOverSpeed) {
                ci.m_tmOverSpeedStart = t;
                ci.m_tmOverSpeedLast = t;
                ci.m_bOverSpeed = 1;
            }
            m_mapOverSpeed[ci.m_strCarID] = car;
            post = show = true;
        }
    }
    if (post && MainWndIsWindow()) {
        PostBehindQueued(MainWnd(), WM_OVERSPEED_DIALOG);
        if (show) m_pHost->ShowOverSpeedDialog();
    }
}

void CSocketManager::CheckFatigue(const CarPtr& car) {
    if (!m_pHost) return;
    PostCar(WantingAlarmWindow(CServerLinkHost::FatigueDialogGrid, *car), WM_CAR_UPLOAD, car);
    if (car->m_nFatigueFlag == 1 && m_pHost->FatigueGridHasCar(car->m_strCarID) == 0) m_pHost->ShowFatigueDialog();
}

// ---------------------------------------------------------------- 'a'

int CSocketManager::AnalyUpLoadData_0x61(const BYTE* r, int L) {
    if (!MainWndIsWindow()) return 0;
    CCarInfo ci;
    int c = 0;
    ci.m_strGpsDate = ReadFixedString(r, 8, c, L);
    c += 8;
    std::string time = ReadFixedString(r, 6, c, L);
    if (time.size() != 6) {
        LogRecordFailure("CSocketManager::AnalyUpLoadData_0x51 strTemp.GetLength()!=6", {},
                         "CSocketManager::AnalyUpLoadData_0x51 strTemp is %s \tstrTemp.GetLength()!=6", time.c_str());
        return 0;
    }
    c += 6;
    ci.m_strGpsTime = TimeText(time);
    ci.m_strCarID = ReadZString(r, c, L);
    auto fail = [&ci] {
        LogRecordFailure("CSocketManager::AnalyUpLoadData_0x51 Failed", ci.m_strCarID);
        return 0;
    };
    if (!ReadCarPosition(r, c, L, &ci)) return fail();
    if (!(c + 2 < L)) return fail();
    ci.m_nSpeed = static_cast<std::int16_t>(ReadWordAt(r, c, L));
    c += 2;
    if (!(c + 2 < L)) return fail();
    ci.m_nDirection = static_cast<std::int16_t>(ReadWordAt(r, c, L));
    c += 2;
    ci.m_byExtraCount = ReadByteAt(r, c++, L);
    if (!ReadBinaryLatLng(r, c, L, &ci)) return fail();
    ci.m_strStateText = ReadZString(r, c, L);
    ci.m_nUnauthorized = ReadByteAt(r, c++, L);
    ci.m_strPlate = ReadZString(r, c, L);
    const HWND view = m_pHost->FindViewByTitle(ci.m_strPlate);
    if (!view || !::IsWindow(view)) return 1;
    auto copy = std::make_shared<CCarInfo>(std::move(ci));
    QueueTo(view, WM_CAR_UPLOAD, reinterpret_cast<WPARAM>(copy.get()), 0, copy);
    return 1;
}

// ---------------------------------------------------------------- 'R' to 'V'

int CSocketManager::AnalyBuisnessData_0x52(const BYTE* r, int L) {
    int c = 0;
    std::string id = ReadZString(r, c, L);
    CarPtr car = FindCar(id);
    if (!car) {
        LogRecordFailure("CSocketManager::AnalyBuisnessData_0x52 查找车辆 失败", id,
                         "CSocketManager::AnalyBuisnessData_0x52 查找车辆:%s 失败", id.c_str());
        return 0;
    }
    {
        CAutoLock lock(m_csTable);
        CCarInfo& ci = *car;
        ci.m_byRentState = ReadByteAt(r, c++, L);
        CCarInfoRent& rent = ci.EditRent();
        rent.m_strContractNo = ReadZString(r, c, L);
        if (!(c + 28 < L)) {
            LogRecordFailure("CSocketManager::AnalyBuisnessData_0x52 Failed", id);
            return 0;
        }
        rent.m_strContractStart = ReadFixedString(r, 14, c, L);
        c += 14;
        rent.m_strContractEnd = ReadFixedString(r, 14, c, L);
        c += 14;
        std::string a = ReadZString(r, c, L);
        std::string b = ReadZString(r, c, L);
        if (!a.empty()) rent.m_strRentDriver = a;
        rent.m_strRentDriverPhone = b;
        rent.m_strCustomer = ReadZString(r, c, L);
        rent.m_byBizByte = ReadByteAt(r, c++, L);
        ci.m_arrDriverInfo.clear();
        if (!a.empty()) ci.m_arrDriverInfo.push_back(a + "|" + b);
        else if (!b.empty()) ci.m_arrDriverInfo.push_back(b);
    }
    if (MainWndIsWindow()) QueueCurrent(ViewByTitle(m_pCarStateView, kCarStateTitle), WM_CAR_DATA_UPDATE, car);
    return 1;
}

int CSocketManager::StopAlarm_0x53(const BYTE* r, int L) {
    int c = 0;
    std::string id = ReadZString(r, c, L);
    CarPtr car = FindCar(id);
    if (!car) {
        LogRecordFailure("CSocketManager::StopAlarm_0x53 没有找到", id,
                         "CSocketManager::StopAlarm_0x53 %s 没有找到 ", id.c_str());
        return 0;
    }
    {
        CAutoLock lock(m_csTable);
        car->m_bStopAlarm = 1;
        if (c + 14 > L) {
            LogRecordFailure("CSocketManager::StopAlarm_0x53 nCurrPos+14>nLen 001", id);
            return 0;
        }
        car->EditAlarms().m_strStopTime1 = ReadFixedString(r, 14, c, L);
        c += 14;
        if (c + 14 > L) {
            LogRecordFailure("CSocketManager::StopAlarm_0x53 nCurrPos+14>nLen 002", id);
            return 0;
        }
        car->EditAlarms().m_strStopTime2 = ReadFixedString(r, 14, c, L);
    }
    if (MainWndIsWindow()) QueueAlarm(m_pHost->GetAlarmWindow(CServerLinkHost::IdleGrid), WM_ALARM_STOP, *car);
    if (RentEdition() && MainWndIsWindow()) QueueCurrent(ViewByTitle(m_pCarStateView, kCarStateTitle), WM_CAR_DATA_UPDATE, car);
    return 1;
}

int CSocketManager::LawUseAlarm_0x54(const BYTE* r, int L) {
    int c = 0;
    std::string id = ReadZString(r, c, L);
    CarPtr car = FindCar(id);
    if (!car) {
        LogRecordFailure("CSocketManager::LawUseAlarm_0x54 没有找到", id,
                         "CSocketManager::LawUseAlarm_0x54 %s 没有找到", id.c_str());
        return 0;
    }
    {
        CAutoLock lock(m_csTable);
        car->m_bLawUseAlarm = 1;
        if (c + 14 > L) {
            LogRecordFailure("CSocketManager::LawUseAlarm_0x54 nCurrPos+14>nLen 001", id);
            return 0;
        }
        car->EditAlarms().m_strLawUseTime1 = ReadFixedString(r, 14, c, L);
        c += 14;
        if (c + 14 > L) {
            LogRecordFailure("CSocketManager::LawUseAlarm_0x54 nCurrPos+14>nLen 002", id);
            return 0;
        }
        car->EditAlarms().m_strLawUseTime2 = ReadFixedString(r, 14, c, L);
        c += 14;
        car->EditAlarms().m_byLawUseType = ReadByteAt(r, c++, L);
    }
    if (RentEdition() && MainWndIsWindow()) {
        QueueAlarm(m_pHost->GetAlarmWindow(CServerLinkHost::IllegalUseGrid), WM_ALARM_LAWUSE, *car);
        QueueCurrent(ViewByTitle(m_pCarStateView, kCarStateTitle), WM_CAR_DATA_UPDATE, car);
    }
    return 1;
}

int CSocketManager::BugAlarm_0x55(const BYTE* r, int L) {
    int c = 0;
    std::string id = ReadZString(r, c, L);
    CarPtr car = FindCar(id);
    if (!car) {
        LogRecordFailure("CSocketManager::BugAlarm_0x55 查找车辆 失败", id,
                         "CSocketManager::BugAlarm_0x55 查找车辆:%s 失败", id.c_str());
        return 0;
    }
    {
        CAutoLock lock(m_csTable);
        if (c + 14 > L) {
            LogRecordFailure("CSocketManager::BugAlarm_0x55 nCurrPos+14>nLen", id);
            return 0;
        }
        CCarInfoAlarms& alarms = car->EditAlarms();
        alarms.m_strGuardTime = ReadFixedString(r, 14, c, L);
        c += 14;
        alarms.m_byGuardCode = ReadByteAt(r, c++, L);
        alarms.m_strGuardText = ReadZString(r, c, L);
    }
    if (MainWndIsWindow()) QueueAlarm(m_pHost->GetAlarmWindow(CServerLinkHost::AntiTheftList), WM_ALARM_BUG, *car);
    return 1;
}

int CSocketManager::TimeAreaAlarm_0x56(const BYTE* r, int L) {
    int c = 0;
    std::string id = ReadZString(r, c, L);
    CarPtr car = FindCar(id);
    if (!car) {
        LogRecordFailure("CSocketManager::TimeAreaAlarm_0x56 查找车辆 失败", id,
                         "CSocketManager::TimeAreaAlarm_0x56 查找车辆:%s 失败", id.c_str());
        return 0;
    }
    {
        CAutoLock lock(m_csTable);
        for (int k = 0; k < 2; ++k) {
            if (c + 14 > L) {
                LogRecordFailure("CSocketManager::TimeAreaAlarm_0x56 nCurrPos+14>nLen", id);
                return 0;
            }
            CCarInfoAlarms& alarms = car->EditAlarms();
            (k == 0 ? alarms.m_strAreaTime1 : alarms.m_strAreaTime2) = ReadFixedString(r, 14, c, L);
            c += 14;
        }
        car->EditAlarms().m_byAreaAlarmType = ReadByteAt(r, c++, L);
    }
    if (MainWndIsWindow()) QueueAlarm(m_pHost->GetAlarmWindow(CServerLinkHost::TimeAreaGrid), WM_ALARM_TIMEAREA, *car);
    return 1;
}

// ---------------------------------------------------------------- 'Z', '^', 0x60

int CSocketManager::GPRSMsg_0x5A(const BYTE* r, int L) {
    int c = 0;
    std::string id = ReadZString(r, c, L);
    {
        CAutoLock lock(m_csTable);
        if (!m_mapIdToPlate.count(id)) return 1;
    }
    std::string date = ReadFixedString(r, 8, c, L);
    c += 8;
    if (c >= L) {
        LogRecordFailure("CSocketManager::GPRSMsg_0x5A nCurrPos >= nLen", id,
                         "CSocketManager::GPRSMsg_0x5A nCurrPos is %d, nLen is %d strCarID is %s", c, L, id.c_str());
        return 0;
    }
    std::string time = ReadFixedString(r, 6, c, L);
    if (time.size() != 6) {
        LogRecordFailure("CSocketManager::GPRSMsg_0x5A strTemp.GetLength()!=6", id,
                         "CSocketManager::GPRSMsg_0x5A strTemp.GetLength()!=6 strTemp is %s strCarID is %s",
                         time.c_str(), id.c_str());
        return 0;
    }
    std::string answer = StrFormat("%s/%s/%s %s:%s:%s", date.substr(0, 4).c_str(),
                                   date.size() > 4 ? date.substr(4, 2).c_str() : "",
                                   date.size() > 6 ? date.substr(6, 2).c_str() : "", time.substr(0, 2).c_str(),
                                   time.substr(2, 2).c_str(), time.substr(4, 2).c_str());
    c += 7;
    std::string messageId = ReadZString(r, c, L);
    if (!messageId.empty() && m_pHost)
        QueueOnUi([this, answer = std::move(answer), messageId = std::move(messageId)] {
            if (m_pHost) m_pHost->SetMsgAnswered(answer, messageId);
        });
    return 1;
}

// Laid out as the answer record: vehicle ID, date YYYYMMDD, time HHMMSS, then a
// kind byte (1 a text) and the driver's text, zero-terminated.
int CSocketManager::DriverMsg_0x59(const BYTE* r, int L) {
    int c = 0;
    const std::string id = ReadZString(r, c, L);
    std::string plate;
    {
        CAutoLock lock(m_csTable);
        auto it = m_mapIdToPlate.find(id);
        if (it == m_mapIdToPlate.end()) return 1;
        plate = it->second;
    }
    const std::string date = ReadFixedString(r, 8, c, L);
    const std::string time = ReadFixedString(r, 6, c + 8, L);
    c += 14;
    if (date.size() != 8 || time.size() != 6 || !Digits(date, 0, 8) || !Digits(time, 0, 6) || c >= L) {
        LogRecordFailure("CSocketManager::DriverMsg_0x59 bad time or short record", id,
                         "CSocketManager::DriverMsg_0x59 bad time or short record, nLen is %d strCarID is %s", L,
                         id.c_str());
        return 0;
    }
    const int kind = r[c++];
    const std::string text = ReadZString(r, c, L);
    if (text.empty()) return 1;
    if (m_pHost)
        QueueOnUi([this, plate = std::move(plate), date, time, kind, text] {
            if (m_pHost) m_pHost->AddDriverMessage(plate, date, time, kind, text);
        });
    return 1;
}

int CSocketManager::ClassNode_0x5E(const BYTE* r, int L) {
    int c = 0;
    std::string id = ReadZString(r, c, L);
    std::string parent = ReadZString(r, c, L);
    std::string name = ReadZString(r, c, L);
    if (id.empty()) return 1;
    {
        CAutoLock lock(m_csTable);
        auto it = m_mapClassName.find(id);
        if (it != m_mapClassName.end() && !it->second.empty()) return 0;
        m_mapClassName[id] = name;
    }
    if (MainWndIsWindow()) {
        // The three trees' messages point into one pair the queue holds for them.
        auto node = std::make_shared<std::pair<std::string, std::string>>(std::move(id), std::move(parent));
        const WPARAM w = reinterpret_cast<WPARAM>(&node->first);
        const LPARAM l = reinterpret_cast<LPARAM>(&node->second);
        for (UINT message : {WM_ADD_CLASS_NODE, WM_ADD_STATE_CLASS_NODE, WM_ADD_CHECK_CLASS_NODE})
            QueueTo(MainWnd(), message, w, l, node);
    }
    return 1;
}

int CSocketManager::Timetable_0x60(const BYTE* r, int L) {
    if (L <= 21) return 0;
    int c = 0;
    std::string id = ReadZString(r, c, L);
    CarPtr car = FindCar(id);
    if (!car || !MainWndIsWindow()) return 0;
    BYTE kind;
    {
        CAutoLock lock(m_csTable);
        CCarInfoTimetable& timetable = car->EditTimetable();
        timetable.m_strTimetableText1 = ReadZString(r, c, L);
        kind = timetable.m_byTimetableKind = ReadByteAt(r, c++, L);
        timetable.m_strTimetableText2 = ReadZString(r, c, L);
        timetable.m_strTimetableText3 = ReadZString(r, c, L);
        timetable.m_strTimetableText4 = ReadZString(r, c, L);
        timetable.m_nTimetableValue = ReadWordAt(r, c, L);
        c += 2;
    }
    const char* title = kind == 1 ? "正点时刻表" : kind == 2 ? "误点时刻表" : nullptr;
    if (title) {
        std::shared_ptr<CCarInfo> snap;
        if (HWND view = m_pHost->FindViewByTitle(title); view && ::IsWindow(view)) {
            const std::shared_ptr<CCarInfo>& copy = Snapshot(*car, snap);
            QueueTo(view, WM_TIMETABLE_RECORD, reinterpret_cast<WPARAM>(copy.get()), kind, copy);
        }
    }
    return 0;
}
