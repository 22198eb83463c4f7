/*
 * Names a heading by its nearest cardinal direction and the degrees off it, so the angle stays
 * within 45 for headings from 0 to 360.
 */
#include "DirectionText.h"

#include "GbkText.h"

std::string HeadingToDirectionText(int h) {
    if (h == 0 || h == 360) return "正北方向";
    if (h == 90) return "正东方向";
    if (h == 180) return "正南方向";
    if (h == 270) return "正西方向";
    if (h > 0 && h < 45) return StrFormat("北偏东%d度", h);
    // 60 gives "东偏北30度"; an exact diagonal counts from the next cardinal clockwise.
    if (h >= 45 && h < 90) return StrFormat("东偏北%d度", 90 - h);
    if (h > 90 && h < 135) return StrFormat("东偏南%d度", h - 90);
    if (h >= 135 && h < 180) return StrFormat("南偏东%d度", 180 - h);
    if (h > 180 && h < 225) return StrFormat("南偏西%d度", h - 180);
    if (h >= 225 && h < 270) return StrFormat("西偏南%d度", 270 - h);
    if (h > 270 && h < 315) return StrFormat("西偏北%d度", h - 270);
    // Out-of-range headings land here as they always did ("北偏西370度" for -10).
    return StrFormat("北偏西%d度", 360 - h);
}
