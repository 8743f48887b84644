#pragma once

// The binary interface between the program and the page plug-in "pdf2png".
// Both sides include this header; the plug-in links the same Qt 5 as the
// program, so Qt value types may cross the boundary. Pictures are created on
// the program's side through the factory it hands over, so their pixel memory
// belongs to the program and outlives the unloaded plug-in.

#include <QImage>
#include <QList>
#include <QString>

// Creates an RGB888 picture of width x height and copies its rows (width * 3
// bytes each) from rgbRows, stepping bytesPerLine from one row to the next.
using Pdf2PngImageFactory = QImage (*)(int width, int height, int bytesPerLine, const uchar *rgbRows);

// Renders every page of the document at dpi into pages, one picture per page.
// mode and option are the plug-in's own switches ("1" and 1 ask for plain
// page pictures); workFolder is a folder the plug-in may use for scratch files.
using Pdf2PngFunction = void (*)(const QString &documentPath, const QString &mode, const QString &workFolder,
                                 int option, int dpi, QList<QImage> *pages, Pdf2PngImageFactory factory);

// Renders page index (from 0) at dpi into page; page stays null when the
// document or the page cannot be rendered.
using GetIndexImgFunction = void (*)(const QString &documentPath, int index, int dpi, QImage *page,
                                     Pdf2PngImageFactory factory);

#define PDF2PNG_EXPORT_PAGES "pdf2png"
#define PDF2PNG_EXPORT_INDEX "getIndexImg"
