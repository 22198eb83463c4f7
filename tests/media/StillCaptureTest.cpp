// Stills: the card, the information record and the JPEG, read back by ffmpeg.
#include "CaptureCard.h"
#include "ColorConversion.h"
#include "FakePresenter.h"
#include "JpegStillWriter.h"
#include "LastPicture.h"
#include "Paths.h"
#include "Sync.h"
#include "SampleCaptureInfo.h"
#include "TestStreams.h"
#include "ZorfAVDecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// The id fields run into each other without a zero byte, so a row that read on would print the
// next id as well. The numbers show the conversions: channel 0 prints as 1, year 26 as 2026, the
// time parts with two digits and the floats with six decimals.
TEST(StillCapture, PrintsTheDetailsBoundedToTheirFields) {
    const auto rows = CCaptureCard::RowTexts(SampleCaptureInfo());
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[0], "驾驶员ID: DRIVER0123456789");
    EXPECT_EQ(rows[1], "设备ID: DEVICE0123456789");
    EXPECT_EQ(rows[2], "车辆ID: VEHICLE012345678");
    EXPECT_EQ(rows[3], "通道: 1");
    EXPECT_EQ(rows[4], "时间:2026-12-17 08:05:09");
    EXPECT_EQ(rows[5], "速度: 61.500000");
    EXPECT_EQ(rows[6], "经度: 116.250000");
}

TEST(StillCapture, BuildsTheRecordWithTheIdsAtTheirOffsets) {
    const auto record = CJpegStillWriter::BuildRecord(SampleCaptureInfo());
    ASSERT_EQ(record.size(), 264u);
    // The length is given explicitly because the text holds zero bytes: 11 characters and 5 zeros
    // fill the 16.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data()), 16), std::string("zorf vision\0\0\0\0\0", 16));
    // The three ids lie end to end, 16 bytes each, from 52 up to 100.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data()) + 52, 16), "VEHICLE012345678");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data()) + 68, 16), "DEVICE0123456789");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data()) + 84, 16), "DRIVER0123456789");
    // These are the first and last bytes of the two stretches around the ids, 16 to 51 and 100 to
    // 263; an id written one byte off would touch 51 or 100.
    for (size_t i : {16u, 51u, 100u, 263u}) EXPECT_EQ(record[i], 0) << i;
}

TEST(StillCapture, TemporaryNameReplacesTheExtensionOfTheFileNameOnly) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"D:\\shots\\a.jpg", "D:\\shots\\a.bak"},
        {"a.b.jpeg", "a.b.bak"},
        {"D:\\shots.v1\\photo", ""},
        {"photo", ""},
    };
    for (const auto& [path, temp] : cases) EXPECT_EQ(CJpegStillWriter::TemporaryName(path), temp) << path;
}

TEST(StillCapture, LaysTheCardOutAroundThePictureAndItsTextRows) {
    CFakePresenter presenter;
    const int w = 704, h = 576;
    std::vector<BYTE> bgr(w * h * 3, 200);
    std::vector<BYTE> rgb;
    int cw = 0, ch = 0;
    ASSERT_TRUE(CCaptureCard::Build(bgr.data(), w, h, SampleCaptureInfo(), rgb, cw, ch));
    // The card adds 12 to the width and 60 to the height: 704 + 12 and 576 + 60.
    EXPECT_EQ(cw, 716);
    EXPECT_EQ(ch, 636);
    // Card rows are packed at three bytes a pixel, so pixel (x, y) starts at (y * cw + x) * 3.
    auto at = [&](int x, int y) { return std::vector<int>(rgb.begin() + (y * cw + x) * 3, rgb.begin() + (y * cw + x) * 3 + 3); };
    // Walks in from the corner: a black edge, then grey 71, then the picture from (7, 7). At the
    // other end (708, 530) still shows the picture and (709, 531) is grey again, which pins the
    // corner to the pixel.
    EXPECT_EQ(at(0, 0), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(at(1, 1), (std::vector<int>{71, 71, 71}));
    EXPECT_EQ(at(7, 7), (std::vector<int>{200, 200, 200}));
    EXPECT_EQ(at(7 + w - 3, 7 + h - 53), (std::vector<int>{200, 200, 200}));
    EXPECT_EQ(at(7 + w - 2, 7 + h - 52), (std::vector<int>{71, 71, 71}));
    ASSERT_EQ(presenter.texts.size(), 7u);  // the fourth row's right cell stays empty
    // Integer arithmetic: 714 * 3 / 5 gives 428. The row tops below are 537, 554, 572 and 590.
    const int split = (w + 10) * 3 / 5;
    const int rows[4] = {h - 39, h - 22, h - 4, h + 14};
    // Texts arrive row by row, left cell before right, so row r has entries 2r and 2r + 1. The
    // right cells of the second and third rows sit one pixel lower than their left neighbours.
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(presenter.texts[r * 2].x, 7);
        EXPECT_EQ(presenter.texts[r * 2].y, rows[r]);
        EXPECT_EQ(presenter.texts[r * 2].style.face, "楷体");
        EXPECT_EQ(presenter.texts[r * 2].style.height, 16);
        if (r < 3) {
            EXPECT_EQ(presenter.texts[r * 2 + 1].x, split);
            EXPECT_EQ(presenter.texts[r * 2 + 1].y, rows[r] + (r > 0 ? 1 : 0));
        }
    }
    EXPECT_EQ(presenter.texts[3].text, "通道: 1");
}

// Peak signal-to-noise ratio in decibels for 8-bit samples; higher means closer. The loop runs
// over b, so a must be at least as long. The 35 asked for below allows a mean squared error of
// about 20.6, roughly 4.5 levels a sample.
double Psnr(const std::string& a, const std::vector<BYTE>& b) {
    double sum = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        // A plain char may be signed, so without the cast 200 could be read as -56.
        const double d = static_cast<unsigned char>(a[i]) - b[i];
        sum += d * d;
    }
    return 10 * std::log10(255.0 * 255.0 / (sum / b.size()));
}

// Each test here starts with a decoder that has already shown the clip's last picture, so the
// still it takes has known contents to be compared with.
class StillCaptureStream : public ::testing::Test {
protected:
    void SetUp() override {
        // A picture as a camera gives it: smooth areas and a few edges. The source's
        // colours are random unless given, so both are fixed: every run compresses
        // the same picture.
        ASSERT_TRUE(MakeClip(dir, 704, 576, 3, clip, "gradients=seed=7:c0=0x2050a0:c1=0xe0b040"));
        handle = Zorf_AV_InitDecodeLib(&window, nullptr);
        ASSERT_NE(handle, nullptr);
        // The seed fixes the chunk sizes the stream is cut into. Waiting for the last picture
        // matters because a still taken earlier could hold one of the pictures before it.
        ASSERT_TRUE(FeedAndWaitForLastPicture(handle, clip, 7));
    }
    void TearDown() override { Zorf_AV_CloseDecodeLib(handle); }

    TempFolder dir;
    TestClip clip;
    int window = 0;
    ZORF_AV_HANDLE handle = nullptr;
};

// libjpeg's own errors end the writing through its error exit, which must not
// return: the writer fails cleanly and leaves no file cut short.
TEST(StillCapture, LibjpegErrorsFailTheWriteAndLeaveNoFile) {
    TempFolder dir;
    const CaptureInfo info = SampleCaptureInfo();
    // Sizes beyond JPEG's 65,500 pixels, refused inside jpeg_start_compress.
    const struct {
        // One case for each dimension, a single pixel over the limit.
        int width;
        int height;
    } cases[] = {{65501, 1}, {1, 65501}};
    for (const auto& c : cases) {
        // The buffer has the full size, 196,503 bytes, so the failure comes from the dimensions
        // and not from missing pixels.
        const std::vector<BYTE> rgb(static_cast<size_t>(c.width) * c.height * 3, 0x80);
        EXPECT_FALSE(CJpegStillWriter::Write(dir.File("big.jpg"), rgb.data(), c.width, c.height, info))
            << c.width << " x " << c.height;
        EXPECT_FALSE(std::filesystem::exists(dir.File("big.jpg")));
    }
    // The writer works again after an error.
    const std::vector<BYTE> rgb(64 * 48 * 3, 0x80);
    EXPECT_TRUE(CJpegStillWriter::Write(dir.File("fine.jpg"), rgb.data(), 64, 48, info));
}

TEST_F(StillCaptureStream, WritesAJpegCardWithTheRecordInItsApp1Segment) {
    const CaptureInfo info = SampleCaptureInfo();
    // Sends drive D to the temporary folder, so a Windows path can be given and the result read
    // back from shots/cam1. The test makes neither folder itself: the capture has to.
    paths::SetDriveFolder('D', dir.Path());
    ASSERT_EQ(Zorf_AV_CaptureIamge("D:\\shots\\cam1\\a.jpg", &info, handle), 1);
    const std::string still = dir.Read("shots/cam1/a.jpg");
    // No file may remain under the name TemporaryName gives for this path.
    EXPECT_FALSE(std::filesystem::exists(dir.File("shots/cam1/a.bak")));
    ASSERT_GT(still.size(), 6u + 264u);
    // The length 01 0A is 266: the 264 bytes of the record and the two of the length. The record
    // thus starts at byte 6, and its offsets below count from there.
    EXPECT_EQ(still.substr(0, 6), std::string("\xFF\xD8\xFF\xE1\x01\x0A", 6));
    EXPECT_EQ(still.substr(6, 16), std::string("zorf vision\0\0\0\0\0", 16));
    EXPECT_EQ(still.substr(6 + 52, 16), "VEHICLE012345678");

    // Another decoder reads it back as the 716 x 636 card, close to what was drawn.
    ASSERT_TRUE(RunCommand("ffmpeg -nostdin -v error -y -i " + dir.File("shots/cam1/a.jpg") +
                           " -f rawvideo -pix_fmt rgb24 " + dir.File("card.rgb")));
    const std::string decoded = dir.Read("card.rgb");
    ASSERT_EQ(decoded.size(), 716u * 636 * 3);
    // The expected card is built from ffmpeg's decode of the clip with the same details, so the
    // comparison covers the captured picture as well as the compression.
    const std::string last = ExpectedBgr(clip.pictures.back(), 704, 576);
    const std::vector<BYTE> bgr(last.begin(), last.end());
    std::vector<BYTE> card;
    int cw, ch;
    ASSERT_TRUE(CCaptureCard::Build(bgr.data(), 704, 576, info, card, cw, ch));
    EXPECT_GT(Psnr(decoded, card), 35.0);
}

TEST_F(StillCaptureStream, AppendsTheRecordToAStillWithoutExtension) {
    const CaptureInfo info = SampleCaptureInfo();
    ASSERT_EQ(Zorf_AV_CaptureIamge(dir.File("plain").c_str(), &info, handle), 1);
    const std::string still = dir.Read("plain");
    // FF E0 is an APP0 segment: here the record does not follow the start of the file as APP1 does
    // above.
    EXPECT_EQ(still.substr(0, 4), std::string("\xFF\xD8\xFF\xE0", 4));
    const auto record = CJpegStillWriter::BuildRecord(info);
    // The record is the last 264 bytes, and the two before it are FF D9, the marker that ends a
    // JPEG. It therefore lies outside the image data.
    EXPECT_EQ(still.substr(still.size() - 264), std::string(record.begin(), record.end()));
    EXPECT_EQ(still.substr(still.size() - 266, 2), "\xFF\xD9");
}

TEST_F(StillCaptureStream, FailsWhereTheStillCannotBeWritten) {
    const CaptureInfo info = SampleCaptureInfo();
    // A folder already has the still's name, so the file cannot be written: -1. Further down a
    // plain file stands where a folder is needed, so the path cannot be made: -2. Callers can tell
    // the two apart.
    std::filesystem::create_directory(dir.File("taken.jpg"));
    EXPECT_EQ(Zorf_AV_CaptureIamge(dir.File("taken.jpg").c_str(), &info, handle), -1);
    dir.Write("file", "x");
    EXPECT_EQ(Zorf_AV_CaptureIamge(dir.File("file/under/a.jpg").c_str(), &info, handle), -2);
}

}  // namespace
