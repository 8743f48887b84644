#pragma once

#include <QImage>
#include <QList>
#include <QString>

#include "cpageworkerprocess.h"

// Renders PDF pages through the downloadable page plug-in "pdf2png", in page
// worker processes (CPageWorker): a document of unknown origin that asks for
// too much memory or time costs that page, not the program. The plug-in is
// loaded in the worker, from the per-user plug-in folder only, and only when
// its signature checks out with the shipped key; the program checks it too
// before every call.
// Threading: any thread calls, each call with a worker of its own; the mutex
// of the worker table (cpdfplugin.cpp) guards the program and limits workers
// start with, the idle workers and the KeepWorker holders.
class CPdfPlugin
{
public:
    static constexpr int kResolution = 300;
    // A worker's limits. Its address space fits the largest page the plug-in
    // draws (100 megapixels, held as the renderer's bitmap, its copy and the
    // RGB rows: 1.2 GiB with the program's mappings); its processor time a
    // page is twenty times what that page takes; a worker that uses none for
    // the stall time is blocked (a FIFO named like a document).
    static constexpr CPageWorkerProcess::Limits kWorkerLimits{qint64(3) << 29, 30, 30 * 1000};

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
    // How many pages the document has (0 when it cannot be used).
    static int pageCount(const QString &documentPath, const QString &appDataPath);

    // The picture factory handed to the plug-in: an RGB888 copy of the rows.
    static QImage makeImage(int width, int height, int bytesPerLine, const uchar *rgbRows);

    // The program the workers run ("lumivue" beside this executable) and their
    // limits; tests point them at the built program.
    static void setWorkers(const QString &program, const CPageWorkerProcess::Limits &limits = kWorkerLimits);

    // Keeps a page worker for the plug-in below appDataPath between calls
    // while it lives, so that a run of calls (a document's pages) starts one
    // process instead of one a call. A worker that failed is replaced by a
    // fresh one at the next call.
    class KeepWorker
    {
    public:
        explicit KeepWorker(const QString &appDataPath);
        ~KeepWorker();
        KeepWorker(const KeepWorker &) = delete;
        KeepWorker &operator=(const KeepWorker &) = delete;

    private:
        QString m_library;
    };

private:
    static QString libraryFile(const QString &appDataPath);
    static bool ask(const QString &library, const CPageWorkerProtocol::Request &request,
                    CPageWorkerProtocol::Reply *reply);
    static std::unique_ptr<CPageWorkerProcess> takeWorker(const QString &library);
    static void putBack(std::unique_ptr<CPageWorkerProcess> worker);
};
