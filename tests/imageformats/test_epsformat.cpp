/*
 * Checks EPS and PostScript reading at three levels. It tests LvEpsSource's parsing of bounding
 * boxes and per-page PostScript, QImageReader working through the program's plug-in, and
 * LvGhostscript::render called directly into a FormatTarget. The tests write their pages into one
 * shared temporary folder under fresh numbered names, so no row overwrites another's file. Most
 * pixel checks use RedQuarter, whose red rectangle fills the lower-left quarter of its box. At 72
 * dpi that box renders as one pixel per point. QtTest runs the slots in declaration order, and the
 * last slot lowers the process's CPU limit for good.
 */
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <sys/resource.h>

#include "formattarget.h"
#include "lvepssource.h"
#include "lvghostscript.h"
#include "lvtestfixture.h"

// EPS pages through Ghostscript: sizes, pixels, the viewer's settings reads, the
// pages of a PostScript document, and pages that must fail cleanly (broken,
// endless, or reaching outside their folder).
class TestEpsFormat : public QObject
{
    Q_OBJECT

private slots:
    // Must come first: it adds the plug-in folder that every QImageReader below relies on.
    void initTestCase();
    void recognisedByContent_data();
    void recognisedByContent();
    void boundingBox_data();
    void boundingBox();
    void rectangleAtItsPlace();
    void redQuarterEveryWay_data();
    void redQuarterEveryWay();
    void brokenPageFails_data();
    void brokenPageFails();
    void runawayPageIsStopped_data();
    void runawayPageIsStopped();
    void pageCannotReachOutside_data();
    void pageCannotReachOutside();
    void realFilesRenderAtTheirBox_data();
    void realFilesRenderAtTheirBox();
    void pagesByTheirComments_data();
    void pagesByTheirComments();
    void postScriptPagesAreTheirDocumentsPages();
    void rendersUnderTighterLimitsOfTheProcess();

private:
    // Writes the bytes to a new page<n>.eps in m_dir; returns an empty path if writing failed.
    QString writePage(const QByteArray &postScript);
    // Renders a 10 x 10 point page of this PostScript into 10 x 10 pixels.
    static bool renderSmallPage(const QByteArray &postScript, QImage *image, QString *reason);

    // QTemporaryDir removes the folder and the test's files when the test object is destroyed.
    QTemporaryDir m_dir;
    // A counter shared by writePage and recognisedByContent, so each written file gets a distinct
    // number.
    int m_written = 0;
};

namespace {

// A 100 x 50 point page, its lower-left quarter red, the rest white.
const QByteArray RedQuarter = "%!PS-Adobe-3.0 EPSF-3.0\n"
                              "%%BoundingBox: 10 20 110 70\n"
                              "1 0 0 setrgbcolor 10 20 50 25 rectfill\n"
                              "showpage\n";

// Wraps postScript in a DOS EPS header of 30 bytes. The header holds a four-byte tag, then the
// section's offset (30, right after the header) and its length, both little-endian; the other
// fields stay zero. Sixteen 0x7f bytes follow the section, so only a reader that stops at the
// declared length sees pure PostScript.
QByteArray dosEps(const QByteArray &postScript)
{
    QByteArray header(30, '\0');
    header.replace(0, 4, QByteArray("\xC5\xD0\xD3\xC6", 4));
    qToLittleEndian<quint32>(30, header.data() + 4);
    qToLittleEndian<quint32>(quint32(postScript.size()), header.data() + 8);
    return header + postScript + QByteArray(16, '\x7f');
}

bool isRed(QRgb c)
{
    // Near-pure red: within 15 of the full and the empty value in each channel.
    return qRed(c) > 240 && qGreen(c) < 15 && qBlue(c) < 15;
}

bool isWhite(QRgb c)
{
    return qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240;
}

// The red quarter: left half, lower half of any picture of the page.
void checkRedQuarter(const QImage &image)
{
    const int w = image.width(), h = image.height();
    // Image rows grow downwards, so the page's lower-left quarter is the image's left half, bottom
    // half. For 100 x 50 these probes are (25, 37) and the corner (1, 48) for red, and (75, 12),
    // (25, 12) and (75, 37) for white.
    QVERIFY(isRed(image.pixel(w / 4, h * 3 / 4)));
    QVERIFY(isRed(image.pixel(1, h - 2)));
    QVERIFY(isWhite(image.pixel(w * 3 / 4, h / 4)));
    QVERIFY(isWhite(image.pixel(w / 4, h / 4)));
    QVERIFY(isWhite(image.pixel(w * 3 / 4, h * 3 / 4)));
}

} // namespace

void TestEpsFormat::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Qt looks for image readers in the imageformats folder below each library path, so from here
    // on every reader in these tests can reach the program's EPS plug-in.
    QCoreApplication::addLibraryPath(LvTest::programDir() + "/plugins");
}

QString TestEpsFormat::writePage(const QByteArray &postScript)
{
    // The pre-increment starts numbering at page1.eps.
    const QString path = m_dir.filePath(QStringLiteral("page%1.eps").arg(++m_written));
    return LvTest::writeFile(path, postScript) ? path : QString();
}

void TestEpsFormat::recognisedByContent_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("eps");
    // head is the start of a file; eps says whether the plug-in must take it as PostScript.
    QTest::newRow("EPS") << QByteArray("%!PS-Adobe-3.0 EPSF-3.0\n") << true;
    QTest::newRow("PostScript") << QByteArray("%!PS-Adobe-2.0\n") << true;
    QTest::newRow("DOS EPS") << dosEps(RedQuarter) << true;
    // %!PS without the -Adobe part is not taken, nor is an empty file.
    QTest::newRow("bare %!PS") << QByteArray("%!PS\n") << false;
    QTest::newRow("PDF") << QByteArray("%PDF-1.4\n") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestEpsFormat::recognisedByContent()
{
    QFETCH(QByteArray, head);
    QFETCH(bool, eps);
    // First the check on the bytes alone, then the same verdict is expected twice through the
    // plug-in.
    QCOMPARE(LvEpsSource::looksLikePostScript(head), eps);
    // A .eps name does not make a file ours, nor does another name make one not.
    QImageReader byName(writePage(head), "eps");
    // Forcing the format name still reads only files whose bytes pass, so the bare, PDF and empty
    // rows give false.
    QCOMPARE(byName.canRead(), eps);
    // Uses the same counter as writePage, so the name is new.
    const QString other = m_dir.filePath(QStringLiteral("named%1.png").arg(++m_written));
    QVERIFY(LvTest::writeFile(other, head));
    QImageReader byContent(other);
    byContent.setDecideFormatFromContent(true);
    // Content detection overrides the .png suffix. PostScript rows must come out as eps; the
    // others may give png or nothing, as long as it is not eps.
    QCOMPARE(byContent.format() == "eps", eps);
}

void TestEpsFormat::boundingBox_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QRectF>("box");
    // Expected boxes are x, y, width, height taken from the comment's four corners: 10 20 110 70
    // gives (10, 20, 100, 50).
    QTest::newRow("plain") << RedQuarter << QRectF(10, 20, 100, 50);
    // "(atend)" defers to the box after %%Trailer: -5 0 45 30 gives (-5, 0, 50, 30).
    QTest::newRow("at the end") << QByteArray("%!PS-Adobe-3.0\n%%BoundingBox: (atend)\nshowpage\n"
                                              "%%Trailer\n%%BoundingBox: -5 0 45 30\n")
                                << QRectF(-5, 0, 50, 30);
    QTest::newRow("high resolution only")
        << QByteArray("%!PS-Adobe-3.0\n%%HiResBoundingBox: 0 0 72.5 48.25\n") << QRectF(0, 0, 72.5, 48.25);
    // No box, a box with its top below its bottom, and a box of non-numbers all fall back to the
    // same default page, 612 x 792.
    QTest::newRow("none") << QByteArray("%!PS-Adobe-3.0\nshowpage\n") << QRectF(0, 0, 612, 792);
    QTest::newRow("upside down") << QByteArray("%!PS-Adobe-3.0\n%%BoundingBox: 0 50 10 0\n") << QRectF(0, 0, 612, 792);
    QTest::newRow("not numbers") << QByteArray("%!PS-Adobe-3.0\n%%BoundingBox: a b c d\n") << QRectF(0, 0, 612, 792);
    QTest::newRow("DOS EPS") << dosEps(RedQuarter) << QRectF(10, 20, 100, 50);
}

void TestEpsFormat::boundingBox()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QRectF, box);
    LvEpsSource source;
    QVERIFY(source.parse(bytes));
    QCOMPARE(source.boundingBox(), box);
    // The DOS row too starts at the PostScript header, so the binary header is not part of
    // postScript().
    QVERIFY(source.postScript().startsWith("%!PS-Adobe"));
}

void TestEpsFormat::rectangleAtItsPlace()
{
    QImageReader reader(writePage(RedQuarter));
    // The size comes from the box before any rendering: 100 x 50 points at 72 dpi give 100 x 50
    // pixels.
    QCOMPARE(reader.size(), QSize(100, 50));
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), QSize(100, 50));
    // Exactly at the edges of the red rectangle: 50 x 25 points at 72 dpi.
    QVERIFY(isRed(image.pixel(0, 49)));
    QVERIFY(isRed(image.pixel(49, 25)));
    QVERIFY(isWhite(image.pixel(50, 25)));
    QVERIFY(isWhite(image.pixel(49, 24)));
    checkRedQuarter(image);
}

// The page at the asked size however it is asked for: a scaled size, the
// viewer's settings reads (the last one renders), or the image library's load.
void TestEpsFormat::redQuarterEveryWay_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("asked");
    QTest::addColumn<QSize>("size");
    // The asked scaled size is met exactly, larger, smaller or with another aspect ratio (300 x 40
    // stretches the page).
    QTest::newRow("larger") << "scaled" << dosEps(RedQuarter) << QSize(400, 200) << QSize(400, 200);
    QTest::newRow("smaller") << "scaled" << dosEps(RedQuarter) << QSize(40, 20) << QSize(40, 20);
    QTest::newRow("other aspect") << "scaled" << dosEps(RedQuarter) << QSize(300, 40) << QSize(300, 40);
    // A few dots per inch, rendered larger and reduced.
    QTest::newRow("thumbnail of a poster") << "scaled" << dosEps(RedQuarter) << QSize(8, 4) << QSize(8, 4);
    // 100 x 50 points at 300 dpi.
    QTest::newRow("viewer's settings reads") << "settings" << RedQuarter << QSize() << QSize(417, 209);
    // QImageMill loads at the natural 100 x 50. For the settings row above, 100 and 50 points at
    // 300/72 give 416.67 and 208.33, rounded up to 417 x 209.
    QTest::newRow("image library") << "library" << RedQuarter << QSize() << QSize(100, 50);
}

void TestEpsFormat::redQuarterEveryWay()
{
    QFETCH(QString, way);
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, asked);
    QFETCH(QSize, size);
    const QString file = writePage(bytes);
    QImage image;
    if (way == "library") {
        QImageMill loaded;
        QVERIFY(loaded.load(file));
        image = loaded;
    } else if (way == "settings") {
        QImageReader reader(file);
        // Each pass first checks the image is still null, so the first two reads must return
        // nothing and only the third renders.
        for (const QSize &command : {QSize(3, 300), QSize(4, 1), QSize(5, 2)}) {
            QVERIFY(image.isNull());
            reader.setScaledSize(command);
            image = reader.read();
        }
    } else {
        QImageReader reader(file);
        reader.setScaledSize(asked);
        image = reader.read();
    }
    QCOMPARE(image.size(), size);
    // The probes are proportional to the size, so the same check holds at every asked size.
    checkRedQuarter(image);
}

void TestEpsFormat::brokenPageFails_data()
{
    // Every row must read as a null image, never as a partial picture.
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("error in the page") << QByteArray("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n1 0 div\n");
    QTest::newRow("unbalanced") << QByteArray("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n{ { (\n");
    // left(60) keeps the 30-byte header and 30 bytes of a section the header declares longer, so
    // the section runs past the end of the file.
    QTest::newRow("DOS section outside the file") << dosEps(RedQuarter).left(60);
    // At 72 dpi this box would be 900000 x 900000 pixels.
    QTest::newRow("huge box") << QByteArray("%!PS-Adobe-3.0\n%%BoundingBox: 0 0 900000 900000\nshowpage\n");
}

void TestEpsFormat::brokenPageFails()
{
    QFETCH(QByteArray, bytes);
    QImageReader reader(writePage(bytes));
    QVERIFY(reader.read().isNull());
}

bool TestEpsFormat::renderSmallPage(const QByteArray &postScript, QImage *image, QString *reason)
{
    // Calls the renderer without going through the plug-in: box and pixels are both 10, so one
    // pixel per point. On failure, reason gets the renderer's message.
    LvGhostscript::Page page;
    page.postScript = postScript;
    page.box = QRectF(0, 0, 10, 10);
    page.pixels = QSize(10, 10);
    FormatTarget target(image);
    return LvGhostscript::render(page, target, reason);
}

void TestEpsFormat::runawayPageIsStopped_data()
{
    QTest::addColumn<QByteArray>("postScript");
    QTest::addColumn<int>("timeLimit");
    QTest::addColumn<QString>("reason");
    // With a 1.5 s limit the loop must be stopped, and the message must name that limit.
    QTest::newRow("endless loop") << QByteArray("%!PS-Adobe-3.0\n{ } loop\n") << 1500
                                  << QStringLiteral("stopped after 1500 ms");
    // 16 MB strings until none is left: far beyond the run's address space.
    // Touching 1.5 GB takes a loaded machine longer than the usual time limit;
    // only the memory limit may stop this run.
    QTest::newRow("memory eater") << QByteArray("%!PS-Adobe-3.0\n[ { 16000000 string } loop ]\n") << 120000
                                  << QStringLiteral("Error: /VMerror");
}

void TestEpsFormat::runawayPageIsStopped()
{
    QFETCH(QByteArray, postScript);
    QFETCH(int, timeLimit);
    QFETCH(QString, reason);
    // The time limit is shared by every render. It is restored before any QVERIFY, because a
    // failing check returns at once and would leave the short limit for later tests.
    const int saved = LvGhostscript::timeLimit();
    LvGhostscript::setTimeLimit(timeLimit);
    QImage image;
    QString why;
    const bool rendered = renderSmallPage(postScript, &image, &why);
    LvGhostscript::setTimeLimit(saved);
    QVERIFY(!rendered);
    QVERIFY2(why.contains(reason), qPrintable(why));
    // A stopped run leaves the target image null.
    QVERIFY(image.isNull());
}

void TestEpsFormat::pageCannotReachOutside_data()
{
    QTest::addColumn<QByteArray>("program");
    QTest::addColumn<QString>("error");
    // The marker's path as file-system bytes, so it can sit inside a PostScript string.
    const QByteArray marker = QFile::encodeName(m_dir.filePath("marker"));
    const QString denied = QStringLiteral("Error: /invalidfileaccess");
    QTest::newRow("read /etc/passwd") << QByteArray("(/etc/passwd) (r) file 100 string readstring pop ==") << denied;
    QTest::newRow("write a file") << "(" + marker + ") (w) file (x) writestring" << denied;
    QTest::newRow("run a command") << "(%pipe%touch " + marker + ") (w) file closefile" << denied;
    // Deleting is refused with /ioerror rather than the /invalidfileaccess of the other rows.
    QTest::newRow("delete a file") << "(" + marker + ") deletefile" << QStringLiteral("Error: /ioerror");
    // Asking to read every file through user parameters does not lift the restriction.
    QTest::newRow("widen the readable files")
        << QByteArray("<< /PermitFileReading [ (*) ] >> setuserparams (/etc/passwd) (r) file 100 string readstring")
        << denied;
}

void TestEpsFormat::pageCannotReachOutside()
{
    QFETCH(QByteArray, program);
    QFETCH(QString, error);
    const QString marker = m_dir.filePath("marker");
    // The marker holds "keep", read back as the baseline for the check after the run.
    QVERIFY(LvTest::writeFile(marker, "keep"));
    const QByteArray before = LvTest::readFile(marker);
    // The command would make it anew: gone afterwards means it ran.
    if (program.contains("%pipe%"))
        QVERIFY(QFile::remove(marker));
    QImage image;
    QString reason;
    // The program is wrapped into a minimal page; the render must fail with the row's error.
    QVERIFY(!renderSmallPage("%!PS-Adobe-3.0\n" + program + "\nshowpage\n", &image, &reason));
    QVERIFY2(reason.contains(error), qPrintable(reason));
    // For the pipe row, the marker's absence shows the command never ran. Every other row must
    // leave the marker's content unchanged.
    if (program.contains("%pipe%"))
        QVERIFY(!QFile::exists(marker));
    else
        QCOMPARE(LvTest::readFile(marker), before);
}

void TestEpsFormat::realFilesRenderAtTheirBox_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("asked");
    QTest::addColumn<QSize>("size");
    // An invalid QSize() in the asked column leaves the reader at the page's own size.
    QTest::newRow("gnuplot, box at an offset") << "eps/pillow/non_zero_bb.eps" << QSize() << QSize(360, 252);
    QTest::newRow("needs its showpage") << "eps/pillow/reqd_showpage.eps" << QSize() << QSize(553, 475);
    // Its "(atend)" box lies past the PostScript section; the high-resolution one is 72 x 48.24.
    QTest::newRow("DOS EPS, box past its section")
        << "eps/pillow/1_boundingbox_after_imagedata.eps" << QSize() << QSize(72, 49);
    // Sizes are the box in points at 72 dpi, with fractions rounded up.
    QTest::newRow("DOS EPS with a TIFF preview") << "eps/exiv2/exiv2-bug836.eps" << QSize() << QSize(280, 254);
    QTest::newRow("Fortran line art") << "eps/metadata-extractor/circle.eps" << QSize() << QSize(540, 720);
    // Its halftone screen fails at the 1.4 dpi of this size unless rendered larger.
    QTest::newRow("Illustrator, as a thumbnail") << "eps/pillow/illu10_preview.eps" << QSize(64, 48) << QSize(64, 48);
}

void TestEpsFormat::realFilesRenderAtTheirBox()
{
    QFETCH(QString, file);
    QFETCH(QSize, asked);
    QFETCH(QSize, size);
    // Paths are relative to the third-party picture folder; without that folder the test is
    // skipped.
    const QString root = LvTest::testDataDir();
    if (root.isEmpty())
        QSKIP("no test pictures on this machine");
    QImageReader reader(root + "/" + file);
    reader.setScaledSize(asked);
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), size);
    // Something is drawn: not every pixel is the paper's.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    bool drawn = false;
    // The search stops at the first non-white pixel, so an all-white page fails.
    for (int y = 0; y < rgb.height() && !drawn; ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width() && !drawn; ++x)
            drawn = !isWhite(row[x]);
    }
    QVERIFY(drawn);
}

void TestEpsFormat::pagesByTheirComments_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<QByteArray>>("pages");
    // The prolog is everything before the first %%Page. Each expected page is the prolog, that
    // page's own section and the trailer, in that order.
    const QByteArray prolog = "%!PS-Adobe-3.0\n%%Pages: 3\n/p { showpage } def\n";
    const QByteArray one = "%%Page: 1 1\n(one) p\n";
    const QByteArray two = "%%Page: 2 2\n(two) p\n";
    const QByteArray three = "%%Page: 3 3\n(three) p\n";
    const QByteArray trailer = "%%Trailer\n%%EOF\n";
    // Without page comments the whole file is one page.
    QTest::newRow("no page comments") << RedQuarter << QList<QByteArray>{RedQuarter};
    QTest::newRow("one page") << prolog + one + trailer << QList<QByteArray>{prolog + one + trailer};
    QTest::newRow("three pages and a trailer") << prolog + one + two + three
            + trailer << QList<QByteArray>{prolog + one + trailer, prolog + two + trailer, prolog + three + trailer};
    // Without a trailer, a page is just the prolog and its section.
    QTest::newRow("no trailer") << prolog + one + two << QList<QByteArray>{prolog + one, prolog + two};
    const QByteArray embedded = "%%BeginDocument: placed.eps\n%%Page: 1 1\nshowpage\n%%Trailer\n%%EndDocument\n";
    // The %%Page inside BeginDocument/EndDocument is part of page one's body and starts no page.
    QTest::newRow("an embedded document's pages are its own") << prolog + one + embedded + two
            + trailer << QList<QByteArray>{prolog + one + embedded + trailer, prolog + two + trailer};
    // %%Page inside a string in the middle of a line is not a page boundary.
    QTest::newRow("comments only at the start of a line") << prolog + one + "(%%Page: 9 9) p\n" + two
            + trailer << QList<QByteArray>{prolog + one + "(%%Page: 9 9) p\n" + trailer, prolog + two + trailer};
    // Lone carriage returns end lines just as newlines do.
    QTest::newRow("carriage returns") << QByteArray("%!PS-Adobe-3.0\r%%Page: 1 1\rp\r%%Page: 2 2\rq\r")
                                      << QList<QByteArray>{"%!PS-Adobe-3.0\r%%Page: 1 1\rp\r",
                                                           "%!PS-Adobe-3.0\r%%Page: 2 2\rq\r"};
}

void TestEpsFormat::pagesByTheirComments()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<QByteArray>, pages);
    LvEpsSource source;
    QVERIFY(source.parse(bytes));
    QCOMPARE(source.pageCount(), pages.size());
    for (int i = 0; i < pages.size(); ++i)
        QCOMPARE(source.pagePostScript(i + 1), pages.at(i));
    // 0 and count + 1 lie outside and give empty bytes.
    QVERIFY(source.pagePostScript(0).isEmpty());
    QVERIFY(source.pagePostScript(pages.size() + 1).isEmpty());
}

// A real document of four pages, made PostScript by Ghostscript's pdf2ps: the
// reader counts its pages, and each page it renders is the PDF's page of that
// number as poppler draws it, nearer to it than to any other page.
void TestEpsFormat::postScriptPagesAreTheirDocumentsPages()
{
    const QString root = LvTest::testDataDir();
    if (root.isEmpty())
        QSKIP("no test pictures on this machine");
    if (QStandardPaths::findExecutable("pdf2ps").isEmpty() || QStandardPaths::findExecutable("pdftoppm").isEmpty())
        QSKIP("pdf2ps (ghostscript) and pdftoppm (poppler-utils) are installed by scripts/deps.sh");
    const QString pdf = root + "/pdf/pypdf/pdflatex-outline.pdf";
    const QString ps = m_dir.filePath("outline.ps");
    // The PostScript under test comes from the PDF itself, so its pages can be checked against
    // renders of the same PDF.
    QCOMPARE(QProcess::execute("pdf2ps", {pdf, ps}), 0);
    const QSize size(248, 350);
    QList<QImage> drawn;
    for (int page = 1; page <= 4; ++page) {
        const QString prefix = m_dir.filePath(QString("poppler-%1").arg(page));
        // Each reference is one PDF page at 30 dpi, forced to exactly 248 x 350.
        QCOMPARE(QProcess::execute("pdftoppm",
                                   {"-r", "30", "-f", QString::number(page), "-l", QString::number(page), "-singlefile",
                                    "-png", "-scale-to-x", "248", "-scale-to-y", "350", pdf, prefix}),
                 0);
        drawn << QImage(prefix + ".png").convertToFormat(QImage::Format_Grayscale8);
        QCOMPARE(drawn.last().size(), size);
    }
    // Nearer to its own page than to any other by a clear margin.
    const auto isPage = [&](const QImage &rendered, int page) {
        // The render is brought to the references' size and grey levels, so they can be compared
        // pixel by pixel.
        const QImage image = rendered.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                 .convertToFormat(QImage::Format_Grayscale8);
        QList<double> distances;
        for (const QImage &other : drawn) {
            // The mean absolute grey difference per pixel against each of the four references.
            qint64 sum = 0;
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x)
                    sum += qAbs(image.constScanLine(y)[x] - other.constScanLine(y)[x]);
            distances << double(sum) / (size.width() * size.height());
        }
        // takeAt removes the own page's distance (page is 0-based), leaving the three others. The
        // own distance must be below 0.8 times the nearest other: own 10 against other 20 passes
        // (10 < 16), own 17 fails.
        const double own = distances.takeAt(page);
        const double other = *std::min_element(distances.begin(), distances.end());
        if (own < other * 0.8)
            return true;
        qWarning() << "page" << page << "is" << own << "from its own and" << other << "from another";
        return false;
    };
    QImageReader reader(ps);
    QCOMPARE(reader.imageCount(), 4);
    // Four pages are indexes 0 to 3, so index 4 must be refused.
    QVERIFY(!reader.jumpToImage(4));
    for (int page = 0; page < 4; ++page) {
        QVERIFY(reader.jumpToImage(page));
        QCOMPARE(reader.currentImageNumber(), page);
        // Every page is asked at the references' size.
        reader.setScaledSize(size);
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(image.size(), size);
        QVERIFY(isPage(image, page));
    }
    // The viewer's settings reads pick a page too: page 3 at 30 dpi.
    QImageReader settings(ps);
    QImage image;
    // The same three-read sequence as in redQuarterEveryWay, here with other values.
    for (const QSize &command : {QSize(3, 30), QSize(4, 3), QSize(5, 4)}) {
        settings.setScaledSize(command);
        image = settings.read();
    }
    // One pixel larger each way than the references; isPage scales it down before comparing.
    QCOMPARE(image.size(), QSize(249, 351));
    // Index 2 is the third page.
    QVERIFY(isPage(image, 2));
}

// Last: the process keeps the lower limit. A sandboxed thumbnail worker has a CPU
// limit below the one a run asks for; the run stays within it instead of failing.
void TestEpsFormat::rendersUnderTighterLimitsOfTheProcess()
{
    rlimit cpu = {0, 0};
    QCOMPARE(getrlimit(RLIMIT_CPU, &cpu), 0);
    const rlim_t seconds = 40;
    // An unprivileged process cannot raise its hard limit, so a hard limit already below 40 s
    // cannot be replaced by the test's.
    if (cpu.rlim_max != RLIM_INFINITY && cpu.rlim_max < seconds)
        QSKIP("this process's CPU limit is already below the test's");
    // Both the soft and the hard limit drop to 40 s, and the hard one stays down for the rest of
    // the process.
    cpu.rlim_cur = cpu.rlim_max = seconds;
    QCOMPARE(setrlimit(RLIMIT_CPU, &cpu), 0);
    LvGhostscript::Page page;
    LvEpsSource source;
    QVERIFY(source.parse(RedQuarter));
    page.postScript = source.postScript();
    // The parsed box (10, 20, 100, 50) renders to 100 x 50 pixels, one per point.
    page.box = source.boundingBox();
    page.pixels = QSize(100, 50);
    QImage image;
    FormatTarget target(&image);
    QString reason;
    QVERIFY2(LvGhostscript::render(page, target, &reason), qPrintable(reason));
    checkRedQuarter(image);
}

// Runs under a QCoreApplication, without any GUI.
QTEST_GUILESS_MAIN(TestEpsFormat)
#include "test_epsformat.moc"
