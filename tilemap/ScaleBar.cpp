/*
 * Finds how many metres 256 view pixels cover at the centre, then picks round lengths whose bars
 * are 61 to 199 pixels long.
 */
#include "ScaleBar.h"

#include "GbkText.h"

LONG CScaleBar::Distance256(const CMapView& view) {
    // At level 3 the step is 256 << 3 = 2048. Unsigned arithmetic wraps where a signed overflow
    // would be undefined.
    const LONG x = LONG(std::uint32_t(view.getCenterX()) - (std::uint32_t(256) << view.getZoom()));
    return CMapView::getDistance(view.getCenterLng(), view.getCenterLat(), view.getLngbyX(x), view.getCenterLat());
}

CScaleBar::Bars CScaleBar::Compute(LONG d256) {
    // Keeps the divisions below from dividing by zero.
    if (d256 < 1) d256 = 1;
    Bars bars;
    static const int metres[] = {20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000,
                                 100000, 200000, 500000, 1000000, 2000000};
    for (int m : metres) {
        // With d256 = 1000, 200 m gives 51 pixels and 500 m gives 128, so 500 is taken.
        bars.metricPixels = int(std::int64_t(m) * 256 / d256);
        // When no value fits the bar keeps the last one tried, labelled with it.
        bars.metres = m;
        if (bars.metricPixels >= 61 && bars.metricPixels <= 199) break;
    }
    bars.metricLabel = bars.metres < 1000 ? StrFormat("%d米", bars.metres) : StrFormat("%d公里", bars.metres / 1000);

    static const int feet[] = {50, 100, 200, 500, 1000, 2000};
    for (int f : feet) {
        // Feet are used only if one fits: with d256 = 10000 even 2000 ft gives 15 pixels, and the
        // miles settle on 2 with 82.
        const int px = int(f * 78.0288 / d256);
        if (px >= 61 && px <= 199) {
            bars.imperialPixels = px;
            bars.imperialLabel = StrFormat("%d英尺", f);
            return bars;
        }
    }
    static const int miles[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000};
    for (int mi : miles) {
        bars.imperialPixels = int(mi * 411980.8 / d256);
        bars.imperialLabel = StrFormat("%d英里", mi);
        if (bars.imperialPixels >= 61 && bars.imperialPixels <= 199) break;
    }
    return bars;
}
