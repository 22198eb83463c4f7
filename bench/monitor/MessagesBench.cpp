// Message records of a busy day. 20,000 sent records loaded from "MsgLog.txt" into
// the sent list, each answered by its message ID, 100 rows deleted one at a time
// (each rebuilds the ID-to-row map), the list saved; beside it, the reference: the
// same lines read into the platform's bare list control and written back as plain
// lines. Then 20,000 drivers' texts through the link (reassembly, dispatch, the
// 0x59 parser) into the received list, beside the same records added to a list
// directly.
// Run: build/bench/monitor_messages_bench [records]
#include "BenchArgs.h"
#include "ListCtrl.h"
#include "MsgRecord.h"
#include "NoOpLinkHost.h"
#include "OrvekApp.h"
#include "RecvMsgDlg.h"
#include "ResourceData.h"
#include "SentMsgDlg.h"
#include "SimWire.h"
#include "SocketManager.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

class CRecvHost : public CNoOpHost {
public:
    void AddDriverMessage(const std::string& plate, const std::string& date, const std::string& time, int kind,
                          const std::string& text) override {
        if (list) list->AddRecord(CMsgRecord::Received(kind, plate, date, time, text));
    }
    CRecvMsgDlg* list = nullptr;
};

std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> out;
    std::size_t at = 0;
    for (;;) {
        const std::size_t hash = line.find('#', at);
        out.push_back(line.substr(at, hash == std::string::npos ? std::string::npos : hash - at));
        if (hash == std::string::npos) return out;
        at = hash + 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int count = CountArgument(argc, argv, 1, 20000);
    NoOpLinkHost();  // the application and the UI, offscreen
    COrvekApp app;
    CResourceData::Get().LoadFile(ORVEK_RESOURCES_DIR "/rc/messages.rc");
    AfxSetMessageBoxHook([](const std::string&, const std::string&, UINT) { return IDYES; });
    char folder[] = "/tmp/messages-bench-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    const std::string dir = folder;
    const std::string now = CMsgRecord::Now();
    {
        std::ofstream out(dir + "/MsgLog.txt", std::ios::binary);
        for (int i = 0; i < count; ++i) {
            char plate[16];
            std::snprintf(plate, sizeof plate, "沪A%05d", i % 1000);
            out << "1#" << plate << "#下雨天路滑,请减速行驶,注意安全.#" << now << "#发送成功###M" << i << "\r\n";
        }
    }
    std::printf("records: %d\n", count);

    // Ours: the sent list and its file.
    CSentMsgDlg sent(nullptr, dir + "/MsgLog.txt");
    sent.Create(230, nullptr);
    auto t0 = Clock::now();
    sent.LoadMsgLog();
    auto t1 = Clock::now();
    int answered = 0;
    for (int i = 0; i < count; ++i) answered += sent.SetAnswered(now, "M" + std::to_string(i)) ? 1 : 0;
    auto t2 = Clock::now();
    CListCtrl* list = sent.GetList();
    // Only the 删除 command is timed: selecting the row as a click would is not
    // part of a delete's cost (and clearing every row's selection first is a pass
    // over the whole list).
    Clock::duration deleting {};
    for (int k = 0; k < 100 && list->GetItemCount() > 0; ++k) {
        const int row = (k * 197) % list->GetItemCount();
        list->SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
        list->SetSelectionMark(row);
        const auto d0 = Clock::now();
        sent.SendMessage(WM_COMMAND, MAKEWPARAM(1293, BN_CLICKED), 0);
        deleting += Clock::now() - d0;
    }
    auto t3 = t2 + deleting;
    sent.SaveMsgLog();
    auto t4 = Clock::now();
    std::printf("sent list: load %.1f ms, %d answers %.1f ms, 100 deletes %.1f ms (%.2f ms each), save %.1f ms; "
                "%d rows left\n",
                Ms(t1 - t0), answered, Ms(t2 - t1), Ms(t3 - t2), Ms(t3 - t2) / 100, Ms(t4 - t3), list->GetItemCount());

    // Reference: the platform's list control and plain file lines.
    CWnd holder;
    holder.CreateEx(0, "STATIC", "ref", WS_POPUP, CRect(0, 0, 600, 400), nullptr, 0);
    CListCtrl bare;
    bare.Create(WS_CHILD | LVS_REPORT, CRect(0, 0, 600, 400), &holder, 1);
    for (int c = 0; c < 8; ++c) bare.InsertColumn(c, "c", LVCFMT_LEFT, 80);
    t0 = Clock::now();
    {
        std::ifstream in(dir + "/MsgLog.txt", std::ios::binary);
        int row = 0;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const auto fields = SplitFields(line);
            bare.InsertItem(row, fields[0].c_str());
            for (std::size_t c = 1; c < fields.size() && c < 8; ++c)
                bare.SetItemText(row, static_cast<int>(c), fields[c].c_str());
            ++row;
        }
    }
    t1 = Clock::now();
    {
        std::ofstream out(dir + "/plain.txt", std::ios::binary);
        for (int row = 0; row < bare.GetItemCount(); ++row) {
            std::string line;
            for (int c = 0; c < 8; ++c) line += (c ? "#" : "") + bare.GetItemText(row, c);
            out << line << "\r\n";
        }
    }
    t4 = Clock::now();
    std::printf("reference (bare list, plain lines): load %.1f ms, save %.1f ms\n", Ms(t1 - t0), Ms(t4 - t1));

    // Drivers' texts through the link into the received list.
    CRecvHost host;
    CRecvMsgDlg recv(nullptr, dir + "/MsgRecv.txt");
    recv.Create(265, nullptr);
    host.list = &recv;
    CSocketManager link(FALSE, 1 << 20);
    link.SetHost(&host);
    link.SetParsing(TRUE);
    {
        CCarTableLock lock(link);
        for (int i = 0; i < 1000; ++i) {
            char plate[16];
            std::snprintf(plate, sizeof plate, "沪A%05d", i);
            auto car = std::make_shared<CCarInfo>();
            car->m_strCarID = std::to_string(10000000 + i);
            car->m_strPlate = plate;
            link.m_mapCarList[car->m_strCarID] = car;
        }
    }
    std::string stream;
    for (int i = 0; i < count; ++i) {
        CSimWriter w;
        w.Z(std::to_string(10000000 + i % 1000)).Fixed("20261217").Fixed("101112").Byte(1).Z("路上堵车,预计晚到十分钟");
        stream += w.Frame(0x59);
    }
    t0 = Clock::now();
    for (std::size_t p = 0; p < stream.size(); p += 16384) {
        const std::size_t n = std::min<std::size_t>(16384, stream.size() - p);
        link.ProcRcvTCPData(reinterpret_cast<const BYTE*>(stream.data() + p), static_cast<int>(n));
    }
    t1 = Clock::now();
    CRecvMsgDlg direct(nullptr, dir + "/MsgRecv2.txt");
    direct.Create(265, nullptr);
    const std::string record = CMsgRecord::Received(1, "沪A00001", "20261217", "101112", "路上堵车,预计晚到十分钟");
    t2 = Clock::now();
    for (int i = 0; i < count; ++i) direct.AddRecord(record);
    t3 = Clock::now();
    std::printf("drivers' texts: through the link %.1f ms (%.2f us each, %d rows); reference, rows added directly "
                "%.1f ms (%.2f us each)\n",
                Ms(t1 - t0), Ms(t1 - t0) * 1000 / count, recv.GetList()->GetItemCount(), Ms(t3 - t2),
                Ms(t3 - t2) * 1000 / count);
    link.SetHost(nullptr);
    std::filesystem::remove_all(dir);
    return 0;
}
