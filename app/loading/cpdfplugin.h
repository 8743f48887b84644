#pragma once

#include <QImage>
#include <QLibrary>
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
    // How many pages the document has (0 when it cannot be used): "pdf2png"
    // at no resolution, which renders nothing but still answers one (null)
    // picture per page.
    static int pageCount(const QString &documentPath, const QString &appDataPath);

    // The picture factory handed to the plug-in: an RGB888 copy of the rows.
    static QImage makeImage(int width, int height, int bytesPerLine, const uchar *rgbRows);

    // Keeps the plug-in, and the renderer libraries it pulls in, loaded while
    // it lives, so that a run of calls (a document's pages) loads them once
    // instead of once a call. Every call still checks the signature and loads
    // the library itself; this only holds one more reference.
    class KeepLoaded
    {
    public:
        explicit KeepLoaded(const QString &appDataPath);
        ~KeepLoaded();
        KeepLoaded(const KeepLoaded &) = delete;
        KeepLoaded &operator=(const KeepLoaded &) = delete;
        bool isLoaded() const { return m_library.isLoaded(); }

    private:
        QLibrary m_library;
    };

private:
    template <typename Function, typename Call>
    static void callExport(const QString &path, const char *name, Call call);
};
