// Renders pages through the page plug-in in a process of its own and reports
// their sizes and the process's peak resident memory:
//   lvtest_pdfpage PLUGIN DOCUMENT INDEX...
// prints "WxH" or "null" per page, then "peak-kib N".

#include <QGuiApplication>
#include <QLibrary>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>

#include "pdf2pnginterface.h"

namespace {

QImage makeImage(int width, int height, int bytesPerLine, const uchar *rgbRows)
{
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height && !image.isNull(); ++y)
        memcpy(image.scanLine(y), rgbRows + qint64(y) * bytesPerLine, size_t(width) * 3);
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    QLibrary plugin(args[1]);
    const auto getIndexImg = reinterpret_cast<GetIndexImgFunction>(plugin.resolve(PDF2PNG_EXPORT_INDEX));
    if (!getIndexImg)
        return 2;
    for (int i = 3; i < args.size(); ++i) {
        QImage page;
        getIndexImg(args[2], args[i].toInt(), 300, &page, makeImage);
        printf("%s\n", page.isNull() ? "null" : qPrintable(QString("%1x%2").arg(page.width()).arg(page.height())));
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    printf("peak-kib %ld\n", usage.ru_maxrss);
    return 0;
}
