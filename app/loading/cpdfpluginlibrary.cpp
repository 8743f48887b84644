#include "cpdfpluginlibrary.h"

#include <QDebug>
#include <QDir>

#include "cpdfplugin.h"
#include "online/cpluginsignature.h"

bool CPdfPluginLibrary::isTrusted(const QString &file)
{
    // Always an absolute file name: never a search through the current
    // directory or the library path, and the file loaded is the file checked.
    QString why;
    if (QDir::isAbsolutePath(file) && CPluginSignature::verify(file, &why))
        return true;
    qDebug("Load dll failed!");
    qDebug() << "page plug-in not loaded:" << why;
    return false;
}

CPdfPluginLibrary::CPdfPluginLibrary(const QString &file)
{
    if (!isTrusted(file))
        return;
    m_library.setFileName(file);
    if (!m_library.load()) {
        qDebug("Load dll failed!");
        return;
    }
    m_pages = reinterpret_cast<Pdf2PngFunction>(m_library.resolve(PDF2PNG_EXPORT_PAGES));
    m_page = reinterpret_cast<GetIndexImgFunction>(m_library.resolve(PDF2PNG_EXPORT_INDEX));
    m_state = m_pages && m_page ? State::Loaded : State::NotResolved;
    if (m_state == State::NotResolved)
        qDebug("Resolve function failed!");
}

QImage CPdfPluginLibrary::page(const QString &document, int index, int dpi) const
{
    QImage page;
    if (m_state == State::Loaded)
        m_page(document, index, dpi, &page, &CPdfPlugin::makeImage);
    return page;
}

int CPdfPluginLibrary::pageCount(const QString &document) const
{
    QList<QImage> pages;
    // The plug-in's mode and option "1" ask for plain pages; it needs no scratch folder.
    if (m_state == State::Loaded)
        m_pages(document, QStringLiteral("1"), QString(), 1, 0, &pages, &CPdfPlugin::makeImage);
    return int(pages.size());
}
