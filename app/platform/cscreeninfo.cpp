/*
 * Both queries read the primary screen, and give an empty size or rectangle when there is no
 * primary screen.
 */
#include "cscreeninfo.h"

#include <QGuiApplication>
#include <QScreen>

QSize CScreenInfo::screenSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize();
}

QRect CScreenInfo::workArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}
