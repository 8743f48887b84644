/*
 * Makes the tests' inputs: PDF documents written with Qt's PDF writer at 72 units per inch, so a
 * page of 2 x 3 inches is 144 x 216 points, and a signed copy of the built page plug-in.
 * installPlugin makes the program trust the test's key before signing with that key, so the
 * program accepts the copy it loads. The colour helpers sample a picture by fraction, so the same
 * checks hold at any resolution.
 */
#include "pdftestfiles.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace PdfTestFiles {

bool writePdf(const QString &path, const QList<Page> &pages)
{
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    for (int i = 0; i < pages.size(); ++i) {
        const QSizeF points = pages[i].inches * 72;
        if (!writer.setPageSize(QPageSize(points, QPageSize::Point)))
            return false;
        // The painter starts on the writer's first page; each later page is added only after its
        // size has been set for it.
        if (i == 0 ? !painter.begin(&writer) : !writer.newPage())
            return false;
        painter.fillRect(QRectF(0, 0, points.width() / 2, points.height()), pages[i].colour);
    }
    return painter.end();
}

QList<Page> twoPages()
{
    return {{QSizeF(2, 3), QColor(255, 0, 0)}, {QSizeF(4, 2), QColor(0, 0, 255)}};
}

bool installPlugin(const QString &appDataPath)
{
    const QString folder = appDataPath + "plugin/pdf_64";
    const QString target = folder + "/pdf2png.so";
    QDir().mkpath(folder);
    QFile::remove(target);
    return QFile::copy(QStringLiteral(LV_PDF2PNG_FILE), target) && trustTestKey(appDataPath)
        && testKey().signFile(target);
}

bool trustTestKey(const QString &appDataPath)
{
    QDir().mkpath(appDataPath);
    const QString keyFile = QDir(appDataPath).absoluteFilePath("../test-plugin-signing.pub");
    qputenv("LUMIVUE_PLUGIN_KEY", QFile::encodeName(keyFile));
    return testKey().writePublicKey(keyFile);
}

const LvSigningKey &testKey()
{
    static const LvSigningKey key;
    return key;
}

QColor colourAt(const QImage &image, double fx, double fy)
{
    // qMin keeps a fraction of 1.0 on the last pixel: a page 600 wide with fx 1.0 gives 600, which
    // is clamped to 599.
    return image.pixelColor(qMin(image.width() - 1, int(image.width() * fx)),
                            qMin(image.height() - 1, int(image.height() * fy)));
}

bool near(const QColor &a, const QColor &b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

} // namespace PdfTestFiles
