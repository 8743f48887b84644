/*
 * Connects the print page to the printing classes. The provider given at construction is called
 * anew for each preview and each print, so the picture is whichever one the main window names at
 * that moment. The preview is written as a PNG under the app data folder. The print goes through
 * CPrintJob, and placement recomputes CPrintLayout's result for the page's own drawing.
 */
#include "cprintservice.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QRectF>

#include "cprinterlist.h"
#include "cprintjob.h"
#include "cprintlayout.h"
#include "cprintparams.h"

namespace {
// The preview lives only while the print page is open: the PNG writer's
// quickest compression (zlib level 1) instead of a small file.
const int kPreviewPngQuality = 85;
} // namespace

CPrintService::CPrintService(SourceProvider source, QObject *parent)
    : QObject(parent)
    , m_source(std::move(source))
{ }

QVariantList CPrintService::printerList(int dpi) const
{
    return CPrinterList::printers(dpi);
}

QString CPrintService::savePreview(const QString &appDataPath, int maxWidth, int maxHeight)
{
    const QString folder = appDataPath + QStringLiteral("tmp/print/");
    QDir().mkpath(folder);
    // The name has a resolution of one second, so two previews saved within the same second get
    // the same file name.
    const QString path = folder + QDateTime::currentDateTime().toString("yyyyMMdd_hhmmss") + QStringLiteral(".png");
    // The wait cursor covers both the decode and the write, and it is restored before either
    // return.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    double scale = 1.0;
    QImageMill preview = m_source().preview(QSize(maxWidth, maxHeight), &scale);
    // A null preview, such as one from a picture that could not be read, is not written, and "" is
    // returned.
    const bool saved = !preview.isNull() && preview.save(path, nullptr, kPreviewPngQuality);
    QApplication::restoreOverrideCursor();
    if (!saved)
        return QString();
    emit previewSaved(path, scale);
    return path;
}

bool CPrintService::print(const QVariantMap &params, bool showDialog, QWidget *dialogParent)
{
    return CPrintJob::print(CPrintParams::fromMap(params), m_source(), showDialog, dialogParent);
}

QVariantMap CPrintService::placement(const QVariantMap &params, const QSize &page, const QSize &picture)
{
    const CPrintParams print = CPrintParams::fromMap(params);
    const QSize scaled = CPrintLayout::scaledPicture(picture, print.positionMode, print.freeScale);
    const CPrintLayout::Placement placed = CPrintLayout::place(page, scaled, print.positionMode, print.alignIndex);
    // The source back in the unscaled picture's pixels, where the page shows its preview from.
    const double sx = scaled.isEmpty() ? 1.0 : double(picture.width()) / scaled.width();
    const double sy = scaled.isEmpty() ? 1.0 : double(picture.height()) / scaled.height();
    const QRectF source(placed.source.x() * sx, placed.source.y() * sy, placed.source.width() * sx,
                        placed.source.height() * sy);
    return {{"target", QRectF(placed.target)}, {"source", source}};
}
