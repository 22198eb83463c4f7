#pragma once
// A window system for the renderers: a window of a set client size that keeps what
// it was given and draws each text as a white box, one 8 x height cell per byte.
// With lend set it lends a buffer of its own for each picture (rows with room
// after them, marked 0xA5) and keeps the pictures drawn there as well.
#include "VideoPresenter.h"
#include "VideoSurface.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

class CFakePresenter : public CVideoPresenter {
public:
    struct TextCall {
        int x, y;
        std::string text;
        VideoTextStyle style;
    };

    int clientWidth = 320;
    int clientHeight = 240;
    bool visible = true;
    bool yuy2 = false;
    int format = CVideoSurface::Rgb32;
    bool refuse = false;
    bool lend = false;
    static constexpr int kLendSlack = 12;  // bytes after each row of a lent buffer

    std::mutex lock;
    std::vector<CVideoSurface> presented;
    int copiesPresented = 0;
    int borrowedPresented = 0;
    std::deque<std::vector<BYTE>> lent;
    std::vector<TextCall> texts;

    CFakePresenter() { Install(this); }
    ~CFakePresenter() override { Install(nullptr); }

    bool GetClientSize(void*, int& w, int& h) override {
        std::lock_guard<std::mutex> g(lock);
        w = clientWidth;
        h = clientHeight;
        return true;
    }
    bool IsWindowVisible(void*) override { return visible; }
    bool CanShowYuy2(void*) override { return yuy2; }
    int DisplayFormat() override { return format; }
    bool Present(void*, const CVideoSurface& picture) override {
        std::lock_guard<std::mutex> g(lock);
        if (refuse) return false;
        presented.push_back(picture);
        ++copiesPresented;
        return true;
    }
    bool BorrowPicture(void*, int w, int h, CVideoSurface& surface) override {
        std::lock_guard<std::mutex> g(lock);
        if (!lend) return false;
        std::vector<BYTE>& bytes = lent.emplace_back(static_cast<std::size_t>(w * 4 + kLendSlack) * h, 0xA5);
        return surface.Attach(bytes.data(), w, h, w * 4 + kLendSlack, CVideoSurface::Rgb32, true) != FALSE;
    }
    bool PresentBorrowed(void*, CVideoSurface& surface) override {
        std::lock_guard<std::mutex> g(lock);
        presented.push_back(surface);
        ++borrowedPresented;
        surface.Release();
        return !refuse;
    }
    bool DrawText(CVideoSurface& surface, int x, int y, const std::string& text,
                  const VideoTextStyle& style) override {
        {
            std::lock_guard<std::mutex> g(lock);
            texts.push_back({x, y, text, style});
        }
        int width = static_cast<int>(text.size()) * 8;
        if (style.maxWidth > 0 && width > style.maxWidth) width = style.maxWidth;
        surface.FillRect(x, y, x + width, y + (style.height ? style.height : 12), style.colour);
        return true;
    }
};
