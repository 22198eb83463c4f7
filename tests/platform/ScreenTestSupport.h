#pragma once
// What the screen shows of a window, read back from the screen and not from what the
// window keeps of its picture.
#include "Wnd.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

inline QImage ScreenOfClient(CWnd& wnd) {
    CRect rc;
    wnd.GetClientRect(&rc);
    CPoint origin(0, 0);
    wnd.ClientToScreen(&origin);
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, origin.x, origin.y, rc.Width(), rc.Height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}
