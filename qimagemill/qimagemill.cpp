#include "qimagemill.h"

QImageMill::QImageMill() = default;
