#pragma once

#include <QImage>
#include <QList>
#include <QString>

// Renders PDF pages through the downloadable page plug-in "pdf2png". The
// library is loaded from the per-user plug-in folder only, around each call,
// and only when its signature checks out with the shipped key (a file in the
// user's folder is no more trusted than the download it came from); calls are
// serialised, so any thread may use it.
class CPdfPlugin
{
public:
    static constexpr int kResolution = 300;

    // The plug-in folder followed by "/pdf_64/pdf2png"; the loader adds the
    // platform's suffix. The plug-in folder is created when missing.
    static QString libraryPath();
    // The platform's suffix of a loadable library (".so" here).
    static QString librarySuffix();
    // One picture per page (a page that cannot be rendered is a null picture);
    // empty when the library or the document cannot be used.
    static QList<QImage> pdf2png(const QString &documentPath);
    // Page index (from 0), or a null picture.
    static QImage getIndexImg(const QString &documentPath, int index);
    // The same for threads that do not read the settings: the plug-in is
    // looked for below the given application-data folder.
    static QImage getIndexImg(const QString &documentPath, int index, const QString &appDataPath);
    // Page index at dpi, for threads that do not read the settings.
    static QImage getIndexImg(const QString &documentPath, int index, const QString &appDataPath, int dpi);
    // How many pages the document has (0 when it cannot be used), learnt from
    // a render of every page at 1 dpi: the list holds one entry per page even
    // where a page is too small to give pixels at that resolution.
    static int pageCount(const QString &documentPath, const QString &appDataPath);

    // The picture factory handed to the plug-in: an RGB888 copy of the rows.
    static QImage makeImage(int width, int height, int bytesPerLine, const uchar *rgbRows);

private:
    template <typename Function, typename Call>
    static void callExport(const QString &path, const char *name, Call call);
};
