#include "Attribution.h"

#include "GdiObjects.h"

#include <algorithm>

std::vector<CAttribution::Piece> CAttribution::LayOut(CDC& dc, const std::string& raw, int width) {
    // GBK has no single byte 0xA9: the signs are pieces of their own, drawn from
    // their own text; fixed places for them would let them cover the names' first
    // letters in another font.
    static const std::string sign = "©";
    std::vector<Piece> pieces;
    std::string text;
    auto endText = [&] {
        if (!text.empty()) pieces.push_back({0, 0, text});
        text.clear();
    };
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const auto c = static_cast<unsigned char>(raw[i]);
        if (c == 0xA9 && (i + 1 >= raw.size() || static_cast<unsigned char>(raw[i + 1]) < 0x40)) {
            endText();
            pieces.push_back({0, 0, sign});
        } else {
            text += raw[i];
            if (c >= 0x81 && i + 1 < raw.size()) text += raw[++i];
        }
    }
    endText();
    CFont font;
    font.CreateFont(15, 0, 0, 0, 400, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    CFont* old = dc.SelectObject(&font);
    int total = 0;
    for (Piece& p : pieces) total += p.width = dc.GetTextExtent(p.text).cx;
    dc.SelectObject(old);
    int x = std::max(0, width - 20 - total);
    for (Piece& p : pieces) {
        p.x = x;
        x += p.width;
    }
    return pieces;
}
