#pragma once

#include <QImage>
#include <QStringList>

class QIODevice;

// What the tests of the JPEG reader's two-decoder ways share.
namespace JpegTest {

struct Read
{
    bool ok = false;
    QImage image;
};

// One read by our JPEG handler, scaled when the size is valid.
Read readWith(QIODevice *device, const QSize &scaled);

// The diagonal two-colour gradient the painted test pictures start from.
QImage gradient(int width, int height);

// The messages logged between the two calls: the reader's word on which way it took.
void startCatchingLog();
QStringList stopCatchingLog();

} // namespace JpegTest
