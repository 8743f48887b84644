/*
 * Builds the documents the page tests open. One is a 20-page PDF joined by pdfunite from
 * third-party files, available only when all of them exist. The other is a generated document of
 * coloured pages, whose colours the tests check in rendered thumbnails through pageColour.
 */
#include "pagesfixture.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "lvtestfixture.h"
#include "pdftestfiles.h"

namespace PagesFixture {

QStringList twentyPageSources()
{
    const QString data = LvTest::testDataDir();
    if (data.isEmpty())
        return {};
    const QStringList sources{
        data + "/pdf/pypdf/Seige_of_Vicksburg_Sample_OCR-crazyones-merged.pdf",
        data + "/pdf/pypdf/pdflatex-outline.pdf",
        data + "/pdf/pypdf/indirect-rotation.pdf",
        data + "/pdf/pypdf/two-different-pages.pdf",
        data + "/pdf/pypdf/labeled-edges-center-image.pdf",
        data + "/pdf/ai/GitHub-Mark.ai",
    };
    // All or nothing: one missing file empties the whole list.
    for (const QString &source : sources)
        if (!QFile::exists(source))
            return {};
    return sources;
}

bool makeTwentyPages(const QString &path)
{
    const QStringList sources = twentyPageSources();
    const QString tool = QStandardPaths::findExecutable("pdfunite");
    if (sources.isEmpty() || tool.isEmpty())
        return false;
    // Success needs both a zero exit status and the output file existing.
    return QProcess::execute(tool, sources + QStringList{path}) == 0 && QFile::exists(path);
}

QColor pageColour(int index, int count)
{
    // Neighbours far apart on the colour wheel, every page a hue of its own.
    const int steps = qMax(1, count);
    // 7 is prime, so stride 7 visits every index exactly once modulo steps unless steps is a
    // multiple of 7. Then stride 1 is used. For count 20, pages 0, 1, 2 get hues 0°, 126° and
    // 252°. For count 6, 7 mod 6 is 1, so the hues are 60° apart.
    const int stride = steps % 7 == 0 ? 1 : 7;
    // Integer arithmetic as (index·stride mod steps)·360/steps. A count of 0 or 1 gives steps 1
    // and hue 0.
    return QColor::fromHsv(index * stride % steps * 360 / steps, 255, 230);
}

bool makeColouredPages(const QString &path, int count)
{
    QList<PdfTestFiles::Page> pages;
    // Every page is 4 × 6, the size the thumbnail tests expect as two thirds as wide as high.
    for (int i = 0; i < count; ++i)
        pages.append({QSizeF(4, 6), pageColour(i, count)});
    return PdfTestFiles::writePdf(path, pages);
}

} // namespace PagesFixture
