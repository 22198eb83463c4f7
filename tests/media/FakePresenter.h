#pragma once
// A window system for the renderers: a window of a set client size that keeps what
// it was given and draws each text as a white box, one 8 x height cell per byte.
#include "VideoPresenter.h"
#include "VideoSurface.h"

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

    std::mutex lock;
    std::vector<CVideoSurface> presented;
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
        return true;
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
