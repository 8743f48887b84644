#pragma once

#include <QRect>
#include <QSize>

// Screen metrics of the primary screen: its full size and the work area
// (the part not taken by panels and docks).
class CScreenInfo
{
public:
    static QSize screenSize();
    static QRect workArea();
};
