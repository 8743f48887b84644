/*
 * Reads a PDF through poppler's command-line tools and compares rendered pages with their source
 * pictures. run is the shared path: it waits up to a minute and returns empty output on failure,
 * so each caller falls back to its own empty value (-1 pages, a null image, an empty list).
 * Colours count as equal when every channel is within a tolerance, and misplacedSamples skips
 * points near colour edges in the source, so scaling blur is not counted as misplacement.
 */
#include "lvpdfpages.h"

#include <QDebug>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

QByteArray run(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.start(tool, arguments);
    // A nonzero exit code or a process that does not finish within 60 seconds both produce empty
    // output and a warning with the tool's stderr.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning().noquote() << tool << arguments.join(' ') << "failed:" << process.readAllStandardError();
        return {};
    }
    return process.readAllStandardOutput();
}

bool sameColour(QRgb a, QRgb b, int tolerance)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
        && qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Whether the picture has one colour around (x, y): a sample there does not
// depend on rounding at a colour edge.
bool flatAround(const QImage &picture, int x, int y, int radius)
{
    const QRgb centre = picture.pixel(x, y);
    // Checks nine points: the centre plus the corners and edge midpoints of a square of the given
    // radius, clamped so points near the border compare border pixels.
    for (int dy = -radius; dy <= radius; dy += radius) {
        for (int dx = -radius; dx <= radius; dx += radius) {
            const QPoint p(qBound(0, x + dx, picture.width() - 1), qBound(0, y + dy, picture.height() - 1));
            if (!sameColour(picture.pixel(p), centre, 8))
                return false;
        }
    }
    return true;
}

} // namespace

namespace LvPdf {

bool toolsAvailable()
{
    for (const char *tool : {"pdfinfo", "pdftoppm", "pdfimages"}) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return false;
    }
    return true;
}

int pageCount(const QString &pdf)
{
    // pdfinfo prints a "Pages: N" line; MultilineOption lets ^ match at the start of any line.
    const QRegularExpressionMatch match = QRegularExpression("^Pages:\\s+(\\d+)", QRegularExpression::MultilineOption)
                                              .match(QString::fromUtf8(run("pdfinfo", {pdf})));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QImage renderPage(const QString &pdf, int page, int dpi)
{
    QTemporaryDir dir;
    const QString base = dir.filePath("page");
    // Equal -f and -l render exactly one page, and -singlefile drops the page-number suffix so the
    // output is base.png; the image is loaded before the temporary folder is removed.
    run("pdftoppm",
        {"-r", QString::number(dpi), "-f", QString::number(page), "-l", QString::number(page), "-png", "-singlefile",
         pdf, base});
    return QImage(base + ".png").convertToFormat(QImage::Format_RGB32);
}

QList<QSize> embeddedPictures(const QString &pdf)
{
    // page num type width height …, after two heading lines
    QList<QSize> sizes;
    const QList<QByteArray> lines = run("pdfimages", {"-list", pdf}).split('\n');
    // The first two lines of pdfimages -list are headings; only rows of type "image" count, so
    // mask rows are skipped.
    for (int i = 2; i < lines.size(); ++i) {
        const QList<QByteArray> columns = lines.at(i).simplified().split(' ');
        if (columns.size() > 4 && columns.at(2) == "image")
            sizes << QSize(columns.at(3).toInt(), columns.at(4).toInt());
    }
    return sizes;
}

QRect inkBox(const QImage &page)
{
    QRect box;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            // Near-white within 12 per channel still counts as paper; a completely white page
            // leaves a null rectangle.
            if (!sameColour(page.pixel(x, y), qRgb(255, 255, 255), 12))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

int misplacedSamples(const QImage &page, const QImage &picture, const QRect &target, const QRect &source)
{
    int misplaced = 0;
    // Gives about 40 samples across the shorter side: a 400x300 target gives step 7, and starting
    // at step/2 places each sample near the centre of its cell.
    const int step = qMax(1, qMin(target.width(), target.height()) / 40);
    for (int y = target.top() + step / 2; y <= target.bottom(); y += step) {
        for (int x = target.left() + step / 2; x <= target.right(); x += step) {
            // Maps the centre of the page pixel into the source: with target width 200, source
            // width 1000 and x 10 past the left edge, 10.5*1000/200 gives 52.
            const int px = source.left() + int((x - target.left() + 0.5) * source.width() / target.width());
            const int py = source.top() + int((y - target.top() + 0.5) * source.height() / target.height());
            // The radius grows with the downscale factor (integer division): a 1000-pixel source
            // shown over 200 pixels gives 2+2*5 = 12, roughly covering the source area that one
            // page pixel averages.
            const int radius = 2 + 2 * qMax(source.width() / target.width(), source.height() / target.height());
            if (!flatAround(picture, px, py, radius))
                continue;
            if (!sameColour(page.pixel(x, y), picture.pixel(px, py), 40))
                ++misplaced;
        }
    }
    return misplaced;
}

} // namespace LvPdf
