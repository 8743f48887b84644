#pragma once

#include <QByteArray>

class QImageIOHandler;

// Reads bytes through one of our image-format handlers as the toolkit's reader
// would: the claim, the size, every page (a few at most) and the picture itself.
// Pictures over MaxFuzzPixels are not decoded: the plug-ins allow any size the
// machine's memory holds, the fuzzer's memory limit far less.
namespace HandlerFuzz {
const qint64 MaxFuzzPixels = 64LL * 1024 * 1024;
void readAll(QImageIOHandler &handler, const QByteArray &bytes);
}
