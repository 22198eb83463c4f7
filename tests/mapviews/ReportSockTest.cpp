// The track report link's reassembly and records, fed with canned byte strings:
// frames split anywhere, several frames with the end marker in one chunk, the reset
// that leaves the report incomplete, overflow and bad headers, the mileage.
#include "HistoryReportSock.h"
#include "core/LinkTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

void Append(Bytes& b, const std::string& s, bool nul = true) {
    b.insert(b.end(), s.begin(), s.end());
    if (nul) b.push_back(0);
}

// A coordinate: degrees, minutes (bit 7 negative), ten-thousandths of a minute.
void Coord(Bytes& b, int degrees, int minutes, int tenThousandths) {
    b.push_back(static_cast<BYTE>(degrees));
    b.push_back(static_cast<BYTE>(minutes));
    b.push_back(static_cast<BYTE>(tenThousandths >> 8));
    b.push_back(static_cast<BYTE>(tenThousandths & 0xFF));
}

struct XRec {
    std::string id = "10000001";
    std::string time = "083000";
    int latDegrees = 31;
    int speed = 42;
    int heading = 90;
    int counter = 0;  // metres
    bool texts = true;
};

// The payload of an 'X' frame.
Bytes Payload(const XRec& r) {
    Bytes b{'X'};
    Append(b, "20240501", false);
    Append(b, r.time, false);
    Append(b, r.id);
    Coord(b, r.latDegrees, 14, 5000);
    Coord(b, 121, 28, 2000);
    b.push_back(static_cast<BYTE>(r.speed >> 8));
    b.push_back(static_cast<BYTE>(r.speed));
    b.push_back(static_cast<BYTE>(r.heading >> 8));
    b.push_back(static_cast<BYTE>(r.heading));
    b.push_back(0x02);  // state byte
    b.push_back(0x00);
    b.push_back(static_cast<BYTE>(r.counter >> 16));
    b.push_back(static_cast<BYTE>(r.counter >> 8));
    b.push_back(static_cast<BYTE>(r.counter));
    Append(b, "行驶");
    b.push_back(0);  // unused
    Coord(b, 31, 14, 6000);
    Coord(b, 121, 28, 3000);
    if (r.texts) {
        b.push_back(2);
        Append(b, "甲");
        Append(b, "乙");
    }
    return b;
}

Bytes Frame(const Bytes& payload) {
    Bytes f{0xAA, 0xBC, static_cast<BYTE>(payload.size() >> 8), static_cast<BYTE>(payload.size())};
    f.insert(f.end(), payload.begin(), payload.end());
    return f;
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Bytes kEnd{0xBA, 0xCB};
const Bytes kReset{0xA7, 0x23};

class ReportSockTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_host = std::make_unique<CTestHost>(&m_main);
        m_host->mainLink = &m_main;
        auto car = std::make_shared<CCarInfo>();
        car->m_strCarID = "10000001";
        car->m_strPlate = "沪A10000";
        car->m_strCompanyName = "一分公司";
        car->m_dRawLat = 1.5;
        CCarTableLock lock(m_main);
        m_main.m_mapCarList["10000001"] = car;
    }
    std::unique_ptr<CHistoryReportSock> NewSock() {
        auto sock = std::make_unique<CHistoryReportSock>("沪A10000", "/tmp/x.csv");
        sock->SetHost(m_host.get());
        sock->m_nFilePauseMs = 0;
        return sock;
    }
    int Ready() {
        PumpUntil([&] { return m_host->main.Count(WM_REPORT_DATA_READY) > 0; }, 200);
        return m_host->main.Count(WM_REPORT_DATA_READY);
    }
    CSocketManager m_main;
    std::unique_ptr<CTestHost> m_host;
};

TEST_F(ReportSockTest, FramesSplitAnywhereAreReassembled) {
    XRec second;
    second.time = "083010";
    second.counter = 1500;
    const Bytes stream = Frame(Payload(XRec{})) + Frame(Payload(second)) + kEnd;
    // Every cut of the stream into two chunks, then into single bytes.
    for (std::size_t cut = 1; cut < stream.size(); ++cut) {
        auto sock = NewSock();
        sock->ProcRcvTCPData(stream.data(), static_cast<int>(cut));
        sock->ProcRcvTCPData(stream.data() + cut, static_cast<int>(stream.size() - cut));
        ASSERT_EQ(sock->m_nPointCount, 2) << "cut at " << cut;
        EXPECT_TRUE(sock->IsComplete()) << cut;
    }
    auto sock = NewSock();
    for (BYTE b : stream) sock->ProcRcvTCPData(&b, 1);
    ASSERT_EQ(sock->m_nPointCount, 2);
    EXPECT_EQ(sock->GetDroppedBytes(), 0);
}

TEST_F(ReportSockTest, RecordFields) {
    XRec second;
    second.counter = 1500;
    second.texts = false;  // ends right after the second position: still filed
    XRec unknown;
    unknown.id = "99999999";
    XRec unlocated;
    unlocated.latDegrees = 0xFF;
    unlocated.counter = 2500;
    auto sock = NewSock();
    const Bytes stream =
        Frame(Payload(XRec{})) + Frame(Payload(unknown)) + Frame(Payload(second)) + Frame(Payload(unlocated)) + kEnd;
    EXPECT_EQ(sock->ProcRcvTCPData(stream.data(), static_cast<int>(stream.size())), 1);
    EXPECT_EQ(Ready(), 1);
    ASSERT_EQ(sock->m_nPointCount, 3);
    const TrackPoint& p = *sock->m_vecPoints[0];
    EXPECT_EQ(p.nIndex, 0);
    EXPECT_EQ(p.strGpsDate, "20240501");
    EXPECT_EQ(p.strGpsTime, "08:30:00");
    EXPECT_EQ(p.strPlate, "沪A10000");
    EXPECT_EQ(p.strCompany, "一分公司");
    EXPECT_EQ(p.nSpeed, 42);
    EXPECT_EQ(p.nDirection, 90);
    EXPECT_EQ(p.strState, "行驶");
    EXPECT_EQ(p.strExtra1, "乙");  // the last of the texts
    EXPECT_NEAR(p.dLat1, 31 + 14.5 / 60, 1e-6);
    EXPECT_NEAR(p.dLng1, 121 + 28.2 / 60, 1e-6);
    EXPECT_EQ(p.dLat3, 0);
    EXPECT_EQ(p.fMileage, 0);
    // The unknown vehicle was skipped: the next record takes index 1.
    EXPECT_EQ(sock->m_vecPoints[1]->nIndex, 1);
    EXPECT_FLOAT_EQ(sock->m_vecPoints[1]->fMileage, 1.5f);
    // No first position: the value copied from the vehicle's record stays.
    EXPECT_EQ(sock->m_vecPoints[2]->dLat1, 1.5);
    EXPECT_FLOAT_EQ(sock->m_vecPoints[2]->fMileage, 2.5f);
    // A time that is not six characters, a record too short: dropped.
    XRec shortTime;
    shortTime.time = "0830";
    const Bytes bad = Payload(shortTime);
    EXPECT_FALSE(sock->ParseReportRecord(bad.data() + 1, static_cast<int>(bad.size() - 1)));
    const Bytes tiny{'2', '0', '2', '4'};
    EXPECT_FALSE(sock->ParseReportRecord(tiny.data(), 4));
}

TEST_F(ReportSockTest, MileageOfADeviceThatResetsItsCounter) {
    const int counters[] = {5000, 7000, 200, 1200};
    const float expected[] = {0, 2.0f, 2.0f, 3.0f};
    Bytes stream;
    for (int c : counters) {
        XRec r;
        r.counter = c;
        stream = stream + Frame(Payload(r));
    }
    auto sock = NewSock();
    sock->ProcRcvTCPData(stream.data(), static_cast<int>(stream.size()));
    ASSERT_EQ(sock->m_nPointCount, 4);
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(sock->m_vecPoints[k]->fMileage, expected[k]) << k;
}

TEST_F(ReportSockTest, EndAndResetAreToldOnceAndResetIsIncomplete) {
    struct Case {
        Bytes tail;
        int end;
    } cases[] = {{kEnd, 1}, {kReset, 2}};
    for (const Case& c : cases) {
        m_host->main.Clear();
        auto sock = NewSock();
        const Bytes stream = Frame(Payload(XRec{})) + c.tail + Frame(Payload(XRec{})) + kEnd;
        EXPECT_EQ(sock->ProcRcvTCPData(stream.data(), static_cast<int>(stream.size())), 1);
        // Later bytes are not looked at, and a second marker tells nobody again.
        sock->ProcRcvTCPData(kEnd.data(), 2);
        EXPECT_EQ(Ready(), 1);
        const auto seen = m_host->main.Messages();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].wParam, reinterpret_cast<WPARAM>(sock.get()));
        EXPECT_EQ(seen[0].lParam, 1);
        EXPECT_EQ(sock->m_nPointCount, 1);
        EXPECT_EQ(sock->GetEndKind(), c.end);
        EXPECT_EQ(sock->IsComplete(), c.end == 1);
    }
    // A reset before any record: told, with no points and not complete.
    m_host->main.Clear();
    auto sock = NewSock();
    sock->ProcRcvTCPData(kReset.data(), 2);
    EXPECT_EQ(Ready(), 1);
    EXPECT_EQ(sock->m_nPointCount, 0);
    EXPECT_FALSE(sock->IsComplete());
}

TEST_F(ReportSockTest, OverflowBadHeadersAndStrayBytes) {
    auto sock = NewSock();
    // A header announcing 0x8000 bytes can never fit: skipped, the next frame is read.
    const Bytes stream = Bytes{0x01, 0x02, 0xAA, 0xBC, 0x80, 0x00, 0x33} + Frame(Payload(XRec{})) + Bytes{0x44};
    sock->ProcRcvTCPData(stream.data(), static_cast<int>(stream.size()));
    EXPECT_EQ(sock->m_nPointCount, 1);
    EXPECT_GT(sock->GetDroppedBytes(), 0);
    // A frame that stays incomplete until the buffer would overflow is dropped with
    // what is buffered; reception goes on.
    Bytes partial{0xAA, 0xBC, 0x7F, 0xF0};
    partial.resize(20000, 0x11);
    sock->ProcRcvTCPData(partial.data(), static_cast<int>(partial.size()));
    Bytes more(20000, 0x22);
    const long long before = sock->GetDroppedBytes();
    sock->ProcRcvTCPData(more.data(), static_cast<int>(more.size()));
    EXPECT_GE(sock->GetDroppedBytes() - before, 40000);
    const Bytes next = Frame(Payload(XRec{})) + kEnd;
    sock->ProcRcvTCPData(next.data(), static_cast<int>(next.size()));
    EXPECT_EQ(sock->m_nPointCount, 2);
    EXPECT_TRUE(sock->IsComplete());
}

TEST_F(ReportSockTest, NoMainWindowWritesNothing) {
    m_host->noMainWindow = true;
    auto sock = NewSock();
    const Bytes stream = Frame(Payload(XRec{})) + kEnd;
    sock->ProcRcvTCPData(stream.data(), static_cast<int>(stream.size()));
    EXPECT_EQ(sock->m_nPointCount, 0);
    EXPECT_EQ(Ready(), 0);
}

}  // namespace
