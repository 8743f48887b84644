#pragma once

#include <QImage>
#include <QString>

// The pages the viewer cannot decode itself: EPS through an EPS image-format
// plug-in, PDF and AI through the downloadable page plug-in. This base reports
// every one of them as not available; the main window installs the real one.
class CDocumentPages
{
public:
    virtual ~CDocumentPages();

    // The rendered EPS page, or a null image when no EPS plug-in is installed.
    virtual QImage renderEpsPage(const QString &path);
    // Whether the PDF page plug-in is installed in pluginFolder.
    virtual bool isPdfPluginPresent(const QString &pluginFolder) const;
    // Starts fetching the PDF page plug-in.
    virtual void downloadPdfPlugin();
    // Page index of the current PDF or AI document, or a null image.
    virtual QImage documentPageImage(int index);
};
