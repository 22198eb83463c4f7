/*
 * Shows the looked-up plate; without a host or text the label is cleared.
 */
#include "VideoTitleStatic.h"

#include "VideoHost.h"

void CVideoTitleStatic::ShowTitle(const std::string& text) {
    if (!GetSafeHwnd()) return;
    MoveWindow(&m_rect);
    const std::string plate = m_pHost && !text.empty() ? m_pHost->LookupPlate(text) : std::string();
    SetWindowText(plate.c_str());
}
