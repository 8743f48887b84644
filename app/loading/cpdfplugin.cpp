#include "cpdfplugin.h"

#include <QDebug>
#include <QDir>
#include <QLibrary>
#include <QMutex>
#include <cstring>

#include "online/cpluginsignature.h"
#include "pdf2pnginterface.h"
#include "shell/cksappsetting.h"
#include "shell/kslog.h"

namespace {
// Neither loading and unloading nor the renderer behind it is known to be
// re-entrant: one call at a time in the whole process.
QMutex &pluginMutex()
{
    static QMutex mutex;
    return mutex;
}
} // namespace

QString CPdfPlugin::libraryPath()
{
    return CKSAppSetting::instance()->getPluginDataPath() + QStringLiteral("/pdf_64/pdf2png");
}

QString CPdfPlugin::librarySuffix()
{
#if defined(Q_OS_WIN)
    return QStringLiteral(".dll");
#elif defined(Q_OS_MACOS)
    return QStringLiteral(".dylib");
#else
    return QStringLiteral(".so");
#endif
}

QList<QImage> CPdfPlugin::pdf2png(const QString &documentPath)
{
    QList<QImage> pages;
    const QString workFolder = CKSAppSetting::instance()->getAppDataPath(false) + QStringLiteral("tmp/pdf2png");
    callExport<Pdf2PngFunction>(libraryPath(), PDF2PNG_EXPORT_PAGES, [&](Pdf2PngFunction function) {
        function(documentPath, QStringLiteral("1"), workFolder, 1, kResolution, &pages, &CPdfPlugin::makeImage);
    });
    return pages;
}

QImage CPdfPlugin::getIndexImg(const QString &documentPath, int index)
{
    return getIndexImg(documentPath, index, CKSAppSetting::instance()->getAppDataPath(false));
}

QImage CPdfPlugin::getIndexImg(const QString &documentPath, int index, const QString &appDataPath)
{
    return getIndexImg(documentPath, index, appDataPath, kResolution);
}

QImage CPdfPlugin::getIndexImg(const QString &documentPath, int index, const QString &appDataPath, int dpi)
{
    QImage page;
    const QString path = appDataPath + QStringLiteral("plugin/pdf_64/pdf2png");
    callExport<GetIndexImgFunction>(path, PDF2PNG_EXPORT_INDEX, [&](GetIndexImgFunction function) {
        function(documentPath, index, dpi, &page, &CPdfPlugin::makeImage);
    });
    return page;
}

int CPdfPlugin::pageCount(const QString &documentPath, const QString &appDataPath)
{
    QList<QImage> pages;
    const QString path = appDataPath + QStringLiteral("plugin/pdf_64/pdf2png");
    const QString workFolder = appDataPath + QStringLiteral("tmp/pdf2png");
    callExport<Pdf2PngFunction>(path, PDF2PNG_EXPORT_PAGES, [&](Pdf2PngFunction function) {
        function(documentPath, QStringLiteral("1"), workFolder, 1, 0, &pages, &CPdfPlugin::makeImage);
    });
    return int(pages.size());
}

QImage CPdfPlugin::makeImage(int width, int height, int bytesPerLine, const uchar *rgbRows)
{
    const qsizetype rowBytes = qsizetype(width) * 3;
    if (width <= 0 || height <= 0 || !rgbRows || bytesPerLine < rowBytes)
        return {};
    QImage image(width, height, QImage::Format_RGB888);
    if (image.isNull())
        return {};
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), rgbRows + qsizetype(y) * bytesPerLine, size_t(rowBytes));
    return image;
}

template <typename Function, typename Call>
void CPdfPlugin::callExport(const QString &path, const char *name, Call call)
{
    QMutexLocker locker(&pluginMutex());
    // Always the absolute file name in the user's own plug-in folder: never a
    // search through the current directory or the library path, and the file
    // loaded is the file checked.
    const QString file = path + librarySuffix();
    QString why;
    if (!QDir::isAbsolutePath(file) || !CPluginSignature::verify(file, &why)) {
        qDebug("Load dll failed!");
        qDebug() << "page plug-in not loaded:" << why;
        return;
    }
    QLibrary library(file);
    if (!library.load()) {
        qDebug("Load dll failed!");
        return;
    }
    const auto function = reinterpret_cast<Function>(library.resolve(name));
    if (!function) {
        qDebug("Resolve function failed!");
        library.unload();
        return;
    }
    call(function);
    if (!library.unload()) {
        qDebug("Unload dll failed!");
        KSLog::write(QStringLiteral("Unload dll failed!"));
    }
}

CPdfPlugin::KeepLoaded::KeepLoaded(const QString &appDataPath)
{
    QMutexLocker locker(&pluginMutex());
    const QString file = appDataPath + QStringLiteral("plugin/pdf_64/pdf2png") + librarySuffix();
    QString why;
    if (!QDir::isAbsolutePath(file) || !CPluginSignature::verify(file, &why))
        return;
    m_library.setFileName(file);
    m_library.load();
}

CPdfPlugin::KeepLoaded::~KeepLoaded()
{
    QMutexLocker locker(&pluginMutex());
    if (m_library.isLoaded())
        m_library.unload();
}
