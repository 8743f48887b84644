#pragma once

#include <QQuickImageProvider>

// The "icon" image provider: "image://icon/<percent-encoded file or qrc
// address>", the pages' icons and logo. An SVG is drawn by the SVG renderer
// itself at the size asked; other files are read by the plug-in their suffix
// names. Loading them as plain file addresses would make the toolkit's pixmap
// cache ask for every readable format first, which loads every image plug-in
// with its libraries before the first frame.
// Threading: requestImage may run on the pages' image-loading thread; it
// keeps no state.
class CSkinIconProvider : public QQuickImageProvider
{
public:
    static const char *const kName;

    CSkinIconProvider();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
    // The local or resource path behind an id.
    static QString pathOf(const QString &id);
};
