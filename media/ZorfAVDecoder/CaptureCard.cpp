/*
 * Builds a still's card as plain R G B bytes. Build works on a 32-bit surface first, because the
 * presenter prints text onto a surface, and repacks the pixels into rgb at the end. The order is
 * grey fill, scaled picture, text, repack, each step painting over the one before. RowTexts
 * supplies the strings; with no current presenter the card is still returned, without text.
 */
#include "CaptureCard.h"

#include "GbkText.h"
#include "VideoPresenter.h"
#include "VideoSurface.h"

#include <cstring>

namespace {
constexpr COLORREF kCardGrey = 0x474747;  // RGB(71, 71, 71)
// A text row is at most 63 bytes, as the card has always printed them.
constexpr std::size_t kRowBytes = 63;

std::string Row(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Row(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = StrFormatV(format, args);
    va_end(args);
    return gbk::Left(text, kRowBytes);
}
}  // namespace

// Build takes these in pairs, r * 2 for the left of row r and r * 2 + 1 for the right, so there
// must be eight. Channel 0 prints as 1, and year 24 as 2024.
std::vector<std::string> CCaptureCard::RowTexts(const CaptureInfo& info) {
    // The id fields need not end with a zero byte: each is read as 16 bytes at most.
    return {
        Row("驾驶员ID: %.16s", info.driverId),
        Row("设备ID: %.16s", info.deviceId),
        Row("车辆ID: %.16s", info.vehicleId),
        Row("通道: %d", info.channel + 1),
        Row("时间:20%02d-%02d-%02d %02d:%02d:%02d", info.year, info.month, info.day, info.hour, info.minute,
            info.second),
        Row("速度: %f", static_cast<double>(info.speed)),
        Row("经度: %f", static_cast<double>(info.longitude)),
        std::string(),
    };
}

BOOL CCaptureCard::Build(const BYTE* bgr, int w, int h, const CaptureInfo& info, std::vector<BYTE>& rgb,
                         int& cardWidth, int& cardHeight) {
    if (!bgr || w <= 0 || h <= 0) return FALSE;
    cardWidth = CardWidth(w);
    cardHeight = CardHeight(h);
    CVideoSurface card;
    if (!card.Create(cardWidth, cardHeight, CVideoSurface::Rgb32)) return FALSE;
    card.FillRect(1, 1, w + 11, h + 61, kCardGrey);

    // The picture, scaled into its place by nearest pixels.
    const int pw = w - 2, ph = h - 52;
    // At 352 x 288 the place is 350 x 236, and its last row reads source row 235 * 288 / 236 =
    // 286. A picture at most 2 wide or 52 high leaves no place and is omitted.
    if (pw > 0 && ph > 0) {
        for (int y = 0; y < ph; ++y) {
            const BYTE* in = bgr + static_cast<size_t>(static_cast<long long>(y) * h / ph) * w * 3;
            BYTE* out = card.Row(7 + y) + 7 * 4;
            for (int x = 0; x < pw; ++x) {
                const BYTE* p = in + static_cast<size_t>(static_cast<long long>(x) * w / pw) * 3;
                out[x * 4] = p[0];
                out[x * 4 + 1] = p[1];
                out[x * 4 + 2] = p[2];
            }
        }
    }

    if (CVideoPresenter* presenter = CVideoPresenter::Current()) {
        const auto texts = RowTexts(info);
        // For width 352 the split is 362 * 3 / 5 = 217, giving the left texts 210 pixels and the
        // right ones 140.
        const int split = (w + 10) * 3 / 5;
        const int rows[4] = {h - 39, h - 22, h - 4, h + 14};
        VideoTextStyle style;
        style.face = "楷体";
        style.height = 16;
        style.colour = 0xFFFFFF;
        for (int r = 0; r < 4; ++r) {
            style.maxWidth = split - 7;
            presenter->DrawText(card, 7, rows[r], texts[r * 2], style);
            style.maxWidth = w + 5 - split;
            if (!texts[r * 2 + 1].empty())
                presenter->DrawText(card, split, rows[r] + (r > 0 ? 1 : 0), texts[r * 2 + 1], style);
        }
    }

    // The rows follow each other without padding, and red and blue change places. rgb is untouched
    // on the FALSE returns above.
    rgb.resize(static_cast<size_t>(cardWidth) * cardHeight * 3);
    for (int y = 0; y < cardHeight; ++y) {
        const BYTE* in = card.Row(y);
        BYTE* out = rgb.data() + static_cast<size_t>(y) * cardWidth * 3;
        for (int x = 0; x < cardWidth; ++x) {
            out[x * 3] = in[x * 4 + 2];
            out[x * 3 + 1] = in[x * 4 + 1];
            out[x * 3 + 2] = in[x * 4];
        }
    }
    return TRUE;
}
