#pragma once

#include <QImage>
#include <QString>

// The pages the viewer cannot decode itself: EPS through the EPS image-format
// plug-in, PDF and AI through the downloadable page plug-in. This base renders EPS
// and reports the PDF plug-in as not available; the main window installs the real one.
class CDocumentPages
{
public:
    virtual ~CDocumentPages();

    // The rendered EPS page, or a null image when the EPS plug-in is missing or fails.
    virtual QImage renderEpsPage(const QString &path);
    // Whether the PDF page plug-in is installed in pluginFolder.
    virtual bool isPdfPluginPresent(const QString &pluginFolder) const;
    // Starts fetching the PDF page plug-in.
    virtual void downloadPdfPlugin();
    // Page index of the current PDF or AI document, or a null image.
    virtual QImage documentPageImage(int index);
};
