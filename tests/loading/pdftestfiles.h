#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>

#include "lvsigningkey.h"

// PDF documents made at test time, and the page plug-in built with the tree.
namespace PdfTestFiles {

struct Page
{
    QSizeF inches;
    QColor colour; // fills the left half; the right half is left blank
};

// Writes a document with the given pages; true on success.
bool writePdf(const QString &path, const QList<Page> &pages);
// Red 2 x 3 inches, then blue 4 x 2 inches.
QList<Page> twoPages();
// Copies the built plug-in to where the program loads it from (below the
// application data folder's "plugin/pdf_64") and signs it with the test's key.
bool installPlugin(const QString &appDataPath);
// Makes the program trust the test's own key (written beside the application
// data folder) instead of the shipped one.
bool trustTestKey(const QString &appDataPath);
// The key pair this test process made for itself.
const LvSigningKey &testKey();
// The colour of a picture at a fraction of its width and height.
QColor colourAt(const QImage &image, double fx, double fy);
bool near(const QColor &a, const QColor &b, int tolerance = 8);

} // namespace PdfTestFiles
