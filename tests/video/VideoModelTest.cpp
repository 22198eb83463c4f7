// The parts of the video windows that need no window: registries, the grid
// geometry, the remaining-time texts, plates, file names, the download request's
// times and the progress figures.
#include "3GVideoDlg.h"
#include "Paths.h"
#include "TempFolder.h"
#include "VideoDeviceMap.h"
#include "VideoDeviceMap2.h"
#include "VideoDownloadDlg.h"
#include "VideoDownloadProgressDlg.h"
#include "VideoFileDownload.h"
#include "VideoFileName.h"
#include "VideoLayout4.h"
#include "VideoLayout6.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace {

// Filing a record in one registry must not show in the other, and lookups need the whole text:
// "44-B1234", the key without its last digit, finds nothing.
TEST(VideoRegistries, TwoRegistriesKeyedByDeviceTextFreedTogether) {
    auto info = std::make_unique<CVideoDeviceInfo>();
    info->m_strDevice = "44-B12345";
    info->m_nChannelCount = 2;
    // The record is handed over by move, so info must not be used after this call; the checks
    // below go through Find.
    GetVideoDeviceMap2()->Set("44-B12345", std::move(info));
    EXPECT_EQ(GetVideoDeviceMap()->Find("44-B12345"), nullptr);
    ASSERT_NE(GetVideoDeviceMap2()->Find("44-B12345"), nullptr);
    EXPECT_TRUE(GetVideoDeviceMap2()->Contains("44-B12345"));
    EXPECT_FALSE(GetVideoDeviceMap2()->Contains("44-B1234"));
    // A record filed again under its text replaces the old one.
    auto second = std::make_unique<CVideoDeviceInfo>();
    second->m_nChannelCount = 5;
    GetVideoDeviceMap2()->Set("44-B12345", std::move(second));
    EXPECT_EQ(GetVideoDeviceMap2()->Find("44-B12345")->m_nChannelCount, 5);
    // The record has five channels and none were given names, so asking for number 33 must give an
    // empty text.
    EXPECT_EQ(GetVideoDeviceMap2()->Find("44-B12345")->ChannelName(33), "");
    FreeVideoDeviceMaps();
    EXPECT_EQ(GetVideoDeviceMap2()->GetCount(), 0u);
}

// The layout works on the caller's own array: SetSlots passes it in, ComputeRects writes the
// rectangles, and the test reads them back from slots.
TEST(VideoLayout, FourWindowsOnTheGrid) {
    CVideoSlot slots[6];
    CVideoLayout4 layout;
    layout.SetSlots(slots);
    layout.ComputeRects(805, 600);
    // w = (805 - 5) / 2 = 400, d = 600 / 2 - 10 = 290.
    EXPECT_EQ(slots[0].m_rect, CRect(0, 40, 400, 310));
    // The second column starts at 400 plus the gap of 5. Each picture is 270 high, the 290 of d
    // less a title strip of 20: the lower row has its title at 310 to 330 and its picture from
    // there to 600.
    EXPECT_EQ(slots[1].m_rect, CRect(405, 40, 805, 310));
    EXPECT_EQ(slots[2].m_rect, CRect(0, 330, 400, 600));
    EXPECT_EQ(slots[3].m_rect, CRect(405, 330, 805, 600));
    EXPECT_EQ(slots[1].ButtonAt(CVideoSlot::BTN_CLOSE).m_rect, CRect(785, 20, 805, 40));
    // Buttons are 20 wide and fill the title strip from the right edge: close ends at 805 and
    // sound starts 100 before it. That leaves a 400 wide window a title of 300.
    EXPECT_EQ(slots[1].ButtonAt(CVideoSlot::BTN_SOUND).m_rect, CRect(705, 20, 725, 40));
    EXPECT_EQ(slots[2].m_title.m_rect, CRect(0, 310, 300, 330));
    // Maximised: the whole grid under the label, the top-right window's buttons.
    const CVideoSlot& max = layout.GetMaximisedPlacement();
    EXPECT_EQ(max.m_rect, CRect(0, 40, 805, 600));
    EXPECT_EQ(max.m_title.m_rect, CRect(0, 20, 705, 40));
    EXPECT_EQ(max.ButtonAt(CVideoSlot::BTN_CLOSE).m_rect, CRect(785, 20, 805, 40));
    EXPECT_FALSE(layout.IsMaximised());
    layout.ToggleMaximised(2);
    EXPECT_TRUE(layout.IsMaximised());
    EXPECT_EQ(layout.GetMaximisedIndex(), 2);
    // Any toggle while a window is maximised goes back to the grid. Index 0 does not take the
    // place of 2.
    layout.ToggleMaximised(0);
    EXPECT_FALSE(layout.IsMaximised());
}

TEST(VideoLayout, SixWindowsThreeByTwo) {
    CVideoSlot slots[6];
    CVideoLayout6 layout;
    layout.SetSlots(slots);
    layout.ComputeRects(910, 600);
    // w = (910 - 10) / 3 = 300.
    EXPECT_EQ(slots[2].m_rect, CRect(610, 40, 910, 310));
    // Columns start at 0, 305 and 610, each 300 plus a gap of 5 after the one before, so slot 3
    // opens the second row.
    EXPECT_EQ(slots[3].m_rect, CRect(0, 330, 300, 600));
    EXPECT_EQ(slots[5].ButtonAt(CVideoSlot::BTN_CAPTURE).m_rect, CRect(850, 310, 870, 330));
    EXPECT_EQ(layout.GetMaximisedPlacement().ButtonAt(CVideoSlot::BTN_CLOSE).m_rect, CRect(890, 20, 910, 40));
}

// The value is a count of seconds: 3725 = 1 * 3600 + 2 * 60 + 5. The low-time warning begins below
// 600, so 600 itself has none, and 0 has its own text. Only -1 means unlimited; -2 gives no label.
TEST(VideoRemainTime, LabelForEachValue) {
    const struct {
        const char* value;
        const char* label;
    } cases[] = {
        {"-1", " 剩余时间: 无限制"},
        {"600", " 剩余时间: 0时10分0秒"},
        {"3725", " 剩余时间: 1时2分5秒"},
        {"599", " 剩余时间: 0时9分59秒(剩余时间已低于10分钟!)"},
        {"1", " 剩余时间: 0时0分1秒(剩余时间已低于10分钟!)"},
        {"0", " 剩余时间: 0时0分0秒(3G视频时间已用完!)"},
        {"-2", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(C3GVideoDlg::RemainTimeLabel(c.value), c.label) << c.value;
}

TEST(VideoPlates, ProvinceCodeBecomesItsCharacter) {
    TempFolder drive;
    // Drive D is pointed at a temporary folder before the dialog is built, so that paths it
    // resolves there stay inside the test's folder.
    paths::SetDriveFolder('D', drive.Path());
    C3GVideoDlg dlg;
    EXPECT_EQ(dlg.PlateFromDeviceName("44-B12345"), "粤B12345");
    EXPECT_EQ(dlg.PlateFromDeviceName("31A-7777"), "沪A7777");
    // An unknown code keeps its digits but still loses the dash. A name without a dash, as in the
    // next case, comes back unchanged.
    EXPECT_EQ(dlg.PlateFromDeviceName("99-B12345"), "99B12345");
    EXPECT_EQ(dlg.PlateFromDeviceName("10000001"), "10000001");
    EXPECT_EQ(dlg.PlateFromDeviceName(""), "");
}

TEST(VideoFileNames, OutsideTextStaysOneFileName) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"粤B12345", "粤B12345"},
        {"../../etc/x", ".._.._etc_x"},
        {"..", "_"},
        {"", "_"},
        {"a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i"},
        {std::string("ab\x01\ncd"), "ab__cd"},
        // A double-byte character whose trail byte is '\\' (0x5C) or '|' stays whole.
        {"\xD5\x5C\xC4\x7C", "\xD5\x5C\xC4\x7C"},
        {std::string(100, 'x'), std::string(64, 'x')},
    };
    // Each forbidden or control character becomes one underscore, so "../../etc/x" keeps its dots
    // but has no separator left. Names that would be empty or just ".." become "_", and the length
    // stops at 64 bytes.
    for (const auto& c : cases) EXPECT_EQ(SafeFileNamePart(c.in), c.out) << c.in;
    // The end time goes in before the extension, after a "~"; the folder and the start time stay
    // as they were.
    EXPECT_EQ(KeptRecordingName("D:\\3G视频监控\\视频\\沪A1 前方 2024-01-02 030405.avi", "2024-01-02 031000"),
              "D:\\3G视频监控\\视频\\沪A1 前方 2024-01-02 030405~2024-01-02 031000.avi");
}

TEST(VideoDownloadTimes, FiveMinutesAtMostStartBeforeEnd) {
    // Each time as its date picker and its time picker hold it: the date's own time
    // of day and the time's own date count for nothing.
    auto date = [](int y, int mo, int d) { return CTime(y, mo, d, 0, 0, 0); };
    auto time = [](int h, int m, int s) { return CTime(2024, 3, 10, h, m, s); };
    // CheckTimes answers with the message to show, and an accepted range gives an empty text.
    // There are two order messages: notBefore within one month, endEarlier when the end's month or
    // year is earlier.
    const std::string ok, tooLong = "下载视频时长最长为5分钟!", notBefore = "开始时间不能大于等于结束时间!",
                          endEarlier = "开始时间不能大于结束时间!";
    const struct Case {
        const char* name;
        CTime startDate, startTime, endDate, endTime;
        std::string expected;
    } cases[] = {
        {"five minutes", date(2024, 3, 10), time(10, 0, 0), date(2024, 3, 10), time(10, 5, 0), ok},
        {"a second more", date(2024, 3, 10), time(10, 0, 0), date(2024, 3, 10), time(10, 5, 1), tooLong},
        {"start equals end", date(2024, 3, 10), time(10, 0, 0), date(2024, 3, 10), time(10, 0, 0), notBefore},
        {"start after end", date(2024, 3, 10), time(10, 0, 1), date(2024, 3, 10), time(10, 0, 0), notBefore},
        {"a time picker's other date", date(2024, 3, 10), CTime(2020, 1, 1, 10, 0, 0), date(2024, 3, 10),
         CTime(2021, 6, 6, 10, 4, 0), ok},
        // Across midnight, within a month: the days count.
        {"over midnight, four minutes", date(2024, 3, 10), time(23, 58, 0), date(2024, 3, 11), time(0, 2, 0), ok},
        {"over midnight, five minutes", date(2024, 3, 10), time(23, 57, 30), date(2024, 3, 11), time(0, 2, 30), ok},
        {"over midnight, six minutes", date(2024, 3, 10), time(23, 58, 0), date(2024, 3, 11), time(0, 4, 0), tooLong},
        {"the end's time earlier, a day later", date(2024, 3, 10), time(10, 0, 0), date(2024, 3, 11), time(9, 59, 0),
         tooLong},
        {"the day before at a later time", date(2024, 3, 11), time(0, 1, 0), date(2024, 3, 10), time(23, 59, 0),
         notBefore},
        // Other months and years are compared by month and year only.
        {"over the month's end", date(2024, 3, 31), time(23, 59, 0), date(2024, 4, 1), time(0, 1, 0), tooLong},
        {"over the year's end", date(2023, 12, 31), time(23, 59, 0), date(2024, 1, 1), time(0, 1, 0), tooLong},
        {"a month earlier", date(2024, 4, 1), time(10, 0, 0), date(2024, 3, 10), time(10, 0, 0), endEarlier},
        {"a month later", date(2024, 3, 10), time(10, 0, 0), date(2024, 4, 1), time(10, 0, 0), tooLong},
        {"a year earlier, a later month", date(2024, 3, 10), time(10, 0, 0), date(2023, 12, 31), time(10, 0, 0),
         endEarlier},
    };
    // Within a month the real span decides: 23:57:30 to 00:02:30 the next day is 300 seconds and
    // passes. Across a month's end even two minutes are refused as too long. The year is compared
    // before the month, so December 2023 is earlier than March 2024 although 12 is more than 3.
    for (const Case& c : cases)
        EXPECT_EQ(CVideoDownloadDlg::CheckTimes(c.startDate, c.startTime, c.endDate, c.endTime), c.expected) << c.name;
    // The date comes from the first argument and the time from the second, each padded with zeros:
    // 20240309 and 070503.
    EXPECT_EQ(CVideoDownloadDlg::Format14(CTime(2024, 3, 9, 0, 0, 0), CTime(2024, 1, 1, 7, 5, 3)), "20240309070503");
}

TEST(VideoDownloadFigures, SizePercentAndLocalName) {
    // A megabyte is 1048576 bytes here, so 5242880 is exactly 5.0. Size 0 gives an empty text
    // instead of "0.0MB".
    EXPECT_EQ(CVideoDownloadProgressDlg::SizeText(5242880), "5.0MB");
    EXPECT_EQ(CVideoDownloadProgressDlg::SizeText(0), "");
    EXPECT_EQ(CVideoDownloadProgressDlg::MakeLocalFileName("C:\\", "沪A10000", "前方", "20240101100000-20240101100500"),
              "C:\\沪A10000_前方_20240101100000-20240101100500.mp4");
    // The parts are cleaned one by one before they are joined. The folder is left alone, or its
    // own colon and backslash would be replaced too.
    EXPECT_EQ(CVideoDownloadProgressDlg::MakeLocalFileName("C:\\", "a/../b", "c:d", "x"), "C:\\a_.._b_c_d_x.mp4");
    // A file of 100 MB climbs to 100 without wrapping; so do sizes past 4 GB.
    const std::uint64_t mb100 = 100ull << 20;
    EXPECT_EQ(CVideoFileDownload::Percent(mb100 / 2, mb100), 50);
    // Percentages round down, so 100 appears only once every byte is there; a byte count above the
    // total is held at 100.
    EXPECT_EQ(CVideoFileDownload::Percent(mb100 - 1, mb100), 99);
    EXPECT_EQ(CVideoFileDownload::Percent(mb100, mb100), 100);
    EXPECT_EQ(CVideoFileDownload::Percent(mb100 + 5, mb100), 100);
    // Both sizes have zero in their low 32 bits, so a cut to 32 bits anywhere would lose them
    // entirely.
    EXPECT_EQ(CVideoFileDownload::Percent(3ull << 32, 6ull << 32), 50);
    // A total of 0 must give 0 and not a division by zero.
    EXPECT_EQ(CVideoFileDownload::Percent(7, 0), 0);
}

}  // namespace
