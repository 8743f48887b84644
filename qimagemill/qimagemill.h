#pragma once

#include "qimagemill_global.h"

#include <QImage>

class QIMAGEMILL_EXPORT QImageMill : public QImage
{
public:
    QImageMill();
};
