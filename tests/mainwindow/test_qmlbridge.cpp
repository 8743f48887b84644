#include <QBuffer>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

#include "lvtestfixture.h"
#include "mainwindow/ccodeimageprovider.h"
#include "mainwindow/cobjectlistmodel.h"
#include "mainwindow/icodeimagesource.h"
#include "mainwindow/zpimage.h"

namespace {
// One row with only the name role set; the size role stays absent.
QVariantMap row(const QString &name)
{
    return {{"name", name}};
}

QStringList names(const CObjectListModel &model)
{
    QStringList result;
    // Reads through get() by role name, so order checks do not depend on role numbers.
    for (int i = 0; i < model.length(); ++i)
        result.append(model.get(i, "name").toString());
    return result;
}

CObjectListModel *modelOf(const QStringList &rows)
{
    // The caller owns the returned model; the tests hold it in a QScopedPointer.
    auto *model = new CObjectListModel("name,size");
    for (const QString &name : rows)
        model->append(row(name));
    return model;
}

class ColourSource : public ICodeImageSource
{
public:
    QImage getCurrentImage() const override { return filled(Qt::red); }
    QImage getRawPreviewImage() const override { return filled(Qt::green); }
    QImage getRawHistogramImage(const QUrlQuery &query) const override
    {
        // Only channel=blue gives an image; any other query gives a null image.
        return query.queryItemValue("channel") == "blue" ? filled(Qt::blue) : QImage();
    }

private:
    static QImage filled(Qt::GlobalColor colour)
    {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }
};
} // namespace

class TestQmlBridge : public QObject
{
    Q_OBJECT

private slots:
    void rolesComeFromCommaText();
    void insertPastEndAppends();
    void removeListedRows();
    void removeOutOfRangeIsIgnored();
    void move_data();
    void move();
    void setPropertyReportsOnlyChanges();
    void countFollowsRows();
    void codeImageAddresses();
    void codeImageFromFileFollowsOrientation();
    void zpImageCentresInFillMode1();
};

void TestQmlBridge::rolesComeFromCommaText()
{
    CObjectListModel model("a,b");
    model.append(QVariantMap{{"a", 1}, {"b", "two"}, {"c", 3}});
    const QHash<int, QByteArray> roles = model.roleNames();
    // Roles are numbered from 257 (Qt::UserRole + 1) in the order of the comma text. The row's
    // extra key c gets no role, so exactly two roles exist.
    QCOMPARE(roles.value(257), QByteArray("a"));
    QCOMPARE(roles.value(258), QByteArray("b"));
    QCOMPARE(roles.size(), 2);
    QCOMPARE(model.data(model.index(0), 257), QVariant(1));
    QCOMPARE(model.data(model.index(0), 258), QVariant("two"));
    // Role 259 does not exist, DisplayRole is not served, and row 1 is past the single row; each
    // gives an invalid QVariant.
    QVERIFY(!model.data(model.index(0), 259).isValid());
    QVERIFY(!model.data(model.index(0), Qt::DisplayRole).isValid());
    QVERIFY(!model.data(model.index(1), 257).isValid());

    // setData writes by role number, and get reads the same value back by role name.
    QVERIFY(model.setData(model.index(0), "zwei", 258));
    QCOMPARE(model.get(0, "b"), QVariant("zwei"));
}

void TestQmlBridge::insertPastEndAppends()
{
    QScopedPointer<CObjectListModel> model(modelOf({"A", "B", "C"}));
    // Position 10 is past the three rows, so D is appended rather than refused.
    model->insert(10, row("D"));
    model->insert(0, row("Z"));
    QCOMPARE(names(*model), (QStringList{"Z", "A", "B", "C", "D"}));
    model->prepend(row("P"));
    QCOMPARE(names(*model).first(), QString("P"));
}

void TestQmlBridge::removeListedRows()
{
    QScopedPointer<CObjectListModel> model(modelOf({"r0", "r1", "r2", "r3", "r4", "r5"}));
    QList<int> rows{4, 2, 3};
    // The rows arrive as 4, 2, 3. The expected debug line shows they are removed as the span 2 to
    // 4, and QtTest fails the test if that line is not printed.
    QTest::ignoreMessage(QtDebugMsg, "CObjectListModel::remove,first=2,last=4");
    model->remove(rows);
    QCOMPARE(names(*model), (QStringList{"r0", "r1", "r5"}));

    // A count of 5 from row 1 runs past the three remaining rows; every row from 1 to the end
    // goes, leaving r0.
    model->remove(1, 5);
    QCOMPARE(names(*model), QStringList{"r0"});
}

void TestQmlBridge::removeOutOfRangeIsIgnored()
{
    QScopedPointer<CObjectListModel> model(modelOf({"A", "B"}));
    QList<int> rows{1, 2};
    // Row 2 is out of range for two rows, and the whole list is ignored: B stays as well.
    model->remove(rows);
    // A negative start, and a start equal to the row count, both remove nothing.
    model->remove(-1, 1);
    model->remove(2, 1);
    QCOMPARE(names(*model), (QStringList{"A", "B"}));
    QVERIFY(!model->get(5, "name").isValid());
    QVERIFY(model->get(-1).isEmpty());
    // setItemValue refuses an empty key and a row past the end, returning false.
    QVERIFY(!model->setItemValue(0, "", 1));
    QVERIFY(!model->setItemValue(2, "name", 1));
}

void TestQmlBridge::move_data()
{
    // Each row gives move(from, to, count) on A, B, C and the order that results. With count 2, A
    // and B move as a block so that A lands at index 1, giving C, A, B.
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("first to last") << 0 << 2 << 1 << QStringList{"B", "C", "A"};
    QTest::newRow("last to first") << 2 << 0 << 1 << QStringList{"C", "A", "B"};
    // A negative target moves B to the front, as target 0 would. A target or source equal to the
    // row count leaves the order unchanged.
    QTest::newRow("negative target") << 1 << -4 << 1 << QStringList{"B", "A", "C"};
    QTest::newRow("same place") << 1 << 1 << 1 << QStringList{"A", "B", "C"};
    QTest::newRow("target past end") << 0 << 3 << 1 << QStringList{"A", "B", "C"};
    QTest::newRow("source past end") << 3 << 0 << 1 << QStringList{"A", "B", "C"};
    // Two rows move together; none is lost.
    QTest::newRow("two rows") << 0 << 1 << 2 << QStringList{"C", "A", "B"};
}

void TestQmlBridge::move()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, count);
    QFETCH(QStringList, expected);
    QScopedPointer<CObjectListModel> model(modelOf({"A", "B", "C"}));
    model->move(from, to, count);
    QCOMPARE(names(*model), expected);
}

void TestQmlBridge::setPropertyReportsOnlyChanges()
{
    QScopedPointer<CObjectListModel> model(modelOf({"A"}));
    QSignalSpy changed(model.data(), &QAbstractItemModel::dataChanged);
    // Setting the value the row already holds emits no dataChanged.
    model->setProperty(0, "name", "A");
    QCOMPARE(changed.count(), 0);
    model->setProperty(0, "name", "B");
    QCOMPARE(changed.count(), 1);
    // modifyItem replaces the whole row and emits dataChanged once.
    model->modifyItem(0, row("C"));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(names(*model), QStringList{"C"});

    // The two-argument form sets a model-wide property, kept apart from the rows and read back
    // through getProperty.
    model->setProperty("folder", "/pictures");
    QCOMPARE(model->getProperty().value("folder"), QVariant("/pictures"));
}

void TestQmlBridge::countFollowsRows()
{
    CObjectListModel model("name");
    // countChanged fires three times: once for the two rows appended in one call, once for the
    // remove and once for clear. Appending to extraList emits nothing, and clear empties it too.
    QSignalSpy count(&model, &CObjectListModel::countChanged);
    model.append(QVariantList{row("A"), row("B")});
    model.remove(0, 1);
    model.extraList().append(1);
    model.clear();
    QCOMPARE(count.count(), 3);
    QCOMPARE(model.property("count").toInt(), 0);
    QVERIFY(model.extraList().isEmpty());
}

void TestQmlBridge::codeImageAddresses()
{
    // A 3 × 2 PNG is encoded in memory and put into the address as base64 data, so decoding needs
    // neither a file nor a source.
    QImage picture(3, 2, QImage::Format_ARGB32);
    picture.fill(qRgba(10, 200, 30, 255));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(picture.save(&buffer, "PNG"));
    const QString data = QString::fromLatin1(png.toBase64());

    // With no source set, base64 addresses still decode, but current has nothing to answer with
    // and gives a null image.
    CCodeImageProvider::setSource(nullptr);
    QImage decoded = CCodeImageProvider::imageForSource("image://CodeImg/base64?data=" + data);
    QCOMPARE(decoded.size(), QSize(3, 2));
    QCOMPARE(decoded.pixel(1, 1), qRgba(10, 200, 30, 255));
    // Data that does not decode to a picture gives a null image.
    QVERIFY(CCodeImageProvider::imageForSource("image://CodeImg/base64?data=bm90IGEgcG5n").isNull());
    QVERIFY(CCodeImageProvider::imageForSource("image://CodeImg/current").isNull());

    ColourSource source;
    CCodeImageProvider::setSource(&source);
    // With a source set, an unknown name gives the current image (red), rawreadpreview gives the
    // preview (green), and rawreadhistogram passes its query to the source (blue).
    QCOMPARE(CCodeImageProvider::imageForSource("image://CodeImg/whatever").pixel(0, 0), QColor(Qt::red).rgb());
    QCOMPARE(CCodeImageProvider::imageForSource("image://CodeImg/rawreadpreview").pixel(0, 0),
             QColor(Qt::green).rgb());
    QCOMPARE(CCodeImageProvider::imageForSource("image://CodeImg/rawreadhistogram?channel=blue").pixel(0, 0),
             QColor(Qt::blue).rgb());

    CCodeImageProvider provider;
    QSize size;
    // requestImage scales to the requested 2 × 2 but reports the source image's own 4 × 4 through
    // size.
    QCOMPARE(provider.requestImage("whatever", &size, QSize(2, 2)).size(), QSize(2, 2));
    QCOMPARE(size, QSize(4, 4));
    CCodeImageProvider::setSource(nullptr);
}

void TestQmlBridge::codeImageFromFileFollowsOrientation()
{
    const QString dir = LvTest::testDataDir() + "/exif/orientation/";
    if (LvTest::testDataDir().isEmpty())
        QSKIP("third-party test pictures are not on this machine");
    // Stored 1200 × 1800 with orientation 6: shown 1800 × 1200.
    QCOMPARE(CCodeImageProvider::imageForSource(dir + "Landscape_6.jpg").size(), QSize(1800, 1200));
    // A file URL works as well as a plain path; Landscape_1 is stored the way it is shown, so its
    // size is unchanged.
    QCOMPARE(CCodeImageProvider::imageForSource(QUrl::fromLocalFile(dir + "Landscape_1.jpg").toString()).size(),
             QSize(1800, 1200));
    // A missing file gives a null image.
    QVERIFY(CCodeImageProvider::imageForSource(dir + "missing.jpg").isNull());
}

void TestQmlBridge::zpImageCentresInFillMode1()
{
    LvTestEnvironment env;
    const QString path = env.path("square.png");
    // A real 100 × 100 file is written into the environment's folder for the item to load.
    QVERIFY(LvTest::makeImage(100, 100).save(path));
    ZpImage item;
    item.setSource(path);
    item.setFillMode(1);
    // Fill mode 1 keeps the aspect ratio: the square scaled into 200 × 100 becomes 100 × 100,
    // centred from x 50 to 150. Mode 0 stretches it over the whole target.
    QCOMPARE(item.drawingRect(QSizeF(200, 100)), QRectF(50, 0, 100, 100));
    item.setFillMode(0);
    QCOMPARE(item.drawingRect(QSizeF(200, 100)), QRectF(0, 0, 200, 100));

    // Painted into a 200 × 100 target: left and right strips stay transparent.
    item.setFillMode(1);
    item.setSize(QSizeF(200, 100));
    QImage target(200, 100, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    QPainter painter(&target);
    // Columns 10 and 190 lie outside 50–150 and column 100 inside. The white fill must turn
    // transparent in the strips, so painting clears the parts the picture does not cover.
    item.paint(&painter);
    painter.end();
    QCOMPARE(qAlpha(target.pixel(10, 50)), 0);
    QCOMPARE(qAlpha(target.pixel(190, 50)), 0);
    QVERIFY(qAlpha(target.pixel(100, 50)) > 0);
}

QTEST_MAIN(TestQmlBridge)
#include "test_qmlbridge.moc"
