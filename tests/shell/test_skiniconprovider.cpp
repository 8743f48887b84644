/*
 * Checks CSkinIconProvider: pathOf turns a percent-encoded image id back into a local or resource
 * path, and requestImage loads the file behind such an id and scales it. Each drawing case writes
 * a red 20 x 10 SVG or a red 40 x 20 PNG to a temporary folder, then checks the returned size, the
 * size reported through the out parameter and the centre pixel.
 */
#include <QtTest>

#include "shell/cskiniconprovider.h"

// The pages' icons: an SVG drawn at the size the page asks with its own
// proportions, another file read at that size, file and resource addresses.
class TestSkinIconProvider : public QObject
{
    Q_OBJECT

private slots:
    void addresses_data();
    void addresses();
    void drawnAtTheAskedSize_data();
    void drawnAtTheAskedSize();

private:
    QTemporaryDir m_folder;
};

namespace {
// Encodes the whole address, slashes and colon included; a space becomes %20, which pathOf must
// undo.
QString idFor(const QString &address)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(address));
}
} // namespace

void TestSkinIconProvider::addresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("path");
    QTest::newRow("file") << "file:///opt/lumivue/skin/dark/top_icon/a b.svg"
                          << "/opt/lumivue/skin/dark/top_icon/a b.svg";
    QTest::newRow("resource") << "qrc:/images/logo.svg"
                              << ":/images/logo.svg";
}

void TestSkinIconProvider::addresses()
{
    QFETCH(QString, address);
    QFETCH(QString, path);
    QCOMPARE(CSkinIconProvider::pathOf(idFor(address)), path);
}

void TestSkinIconProvider::drawnAtTheAskedSize_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("asked");
    QTest::addColumn<QSize>("expected");
    // The SVG keeps its 2:1 proportion: 48 x 48 fits the width as 48 x 24, a width alone sets the
    // height from that ratio, and an empty or 0 x 0 request falls back to the drawn 20 x 10.
    QTest::newRow("SVG, larger than drawn") << "wide.svg" << QSize(48, 48) << QSize(48, 24);
    QTest::newRow("SVG, default size") << "wide.svg" << QSize() << QSize(20, 10);
    // Asked before the page is laid out: no size yet.
    QTest::newRow("SVG, asked 0 x 0") << "wide.svg" << QSize(0, 0) << QSize(20, 10);
    QTest::newRow("SVG, width only") << "wide.svg" << QSize(40, 0) << QSize(40, 20);
    // The 40 x 20 PNG shrinks to fit 20 x 20, giving 20 x 10.
    QTest::newRow("PNG, smaller") << "wide.png" << QSize(20, 20) << QSize(20, 10);
}

void TestSkinIconProvider::drawnAtTheAskedSize()
{
    QFETCH(QString, name);
    QFETCH(QSize, asked);
    QFETCH(QSize, expected);
    const QString path = m_folder.filePath(name);
    if (name.endsWith(".svg")) {
        QFile svg(path);
        QVERIFY(svg.open(QIODevice::WriteOnly));
        svg.write("<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10' viewBox='0 0 20 10'>"
                  "<rect width='20' height='10' fill='#ff0000'/></svg>");
    } else {
        QImage red(40, 20, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(path));
    }
    CSkinIconProvider provider;
    QSize size;
    const QImage icon = provider.requestImage(idFor(QUrl::fromLocalFile(path).toString()), &size, asked);
    QCOMPARE(icon.size(), expected);
    QCOMPARE(size, expected);
    QCOMPARE(QColor(icon.pixel(expected.width() / 2, expected.height() / 2)), QColor(Qt::red));
}

QTEST_MAIN(TestSkinIconProvider)
#include "test_skiniconprovider.moc"
