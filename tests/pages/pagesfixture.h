#pragma once

#include <QColor>
#include <QList>
#include <QString>

// Documents for the page tests.
namespace PagesFixture {

// The third-party documents a 20-page one is joined from (7 + 4 + 5 + 2 + 1
// pages and a one-page Illustrator file), or empty without the test data.
QStringList twentyPageSources();
// Joins them into path with pdfunite; false when the data or the tool is missing.
bool makeTwentyPages(const QString &path);
// A distinct colour for page index of count, far from its neighbours'.
QColor pageColour(int index, int count);
// A document of count pages, each filled on its left half with pageColour(i).
bool makeColouredPages(const QString &path, int count);

} // namespace PagesFixture
