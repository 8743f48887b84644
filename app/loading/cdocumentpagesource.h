#pragma once

#include <QImage>
#include <QString>

// Where a shown document's pages come from: PostScript through the EPS
// image-format plug-in, which has Ghostscript render each page in a limited
// process of its own; PDF (and an AI file's PDF copy) through the verified
// page plug-in. Reentrant: any thread may call it.
class CDocumentPageSource
{
public:
    // Whether the path is a PostScript document (".ps").
    static bool isPostScript(const QString &path);
    // Page index (from 0) at dpi, or a null picture; the page plug-in is looked
    // for below appDataPath.
    static QImage page(const QString &path, int index, const QString &appDataPath, int dpi);
    // How many pages the document has; 0 when it cannot be read.
    static int pageCount(const QString &path, const QString &appDataPath);
};
