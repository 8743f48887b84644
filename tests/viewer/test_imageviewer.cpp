/*
 * Drives an ImageViewer at 1000 x 700 through fitting, scale modes, zoom limits, turns and
 * mirrors, dragging with follow-through scrolling, the info line, clipboard copies and smoothed
 * painting. init makes a fresh environment and view before each test, and cleanup destroys them.
 * showPicture calls changeScaleMode before setImage. drag presses and moves but never releases, so
 * tests can inspect the VelocityTracker state mid-drag. Painting tests grab the widget and measure
 * pixels against box-filtered and nearest-pixel references made by LvTest helpers.
 */
#include <QClipboard>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "lvtestfixture.h"
#include "viewer/cdisplayscaler.h"
#include "viewer/imageviewer.h"
#include "viewer/velocitytracker.h"

// The image view's layout, zoom, turns and kinetic scrolling, in a 1000 x 700 view.
class TestImageViewer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void largePictureFitsByIntegerSize();
    void smallPictureStaysCentred();
    void scaleModes_data();
    void scaleModes();
    void zoomClampsAtTwentyAndMinScale();
    void pivotOutsideDoesNothing();
    void pivotZoomKeepsPointUnderMouse();
    void turnsAndMirrors();
    void alignBottomRightShowsCorner();
    void overflowToleratesOnePixel_data();
    void overflowToleratesOnePixel();
    void shortDragDoesNotScroll();
    void fastDragKeepsScrollingAndDecays();
    void pressStopsFollowThrough();
    void descriptionLine();
    void copiesToClipboard();
    void bigPicturePaintsVisiblePart();
    void reducedPictureIsSmooth_data();
    void reducedPictureIsSmooth();
    void smoothCopyFollowsTurnsAndZoom();
    void hiDpiPictureAtDevicePixels();
    void standInFollowsTheViewSize_data();
    void standInFollowsTheViewSize();

private:
    void showPicture(int width, int height, int mode = Config::ScaleLargeImageToFitWidget);
    void drag(const QList<QPoint> &points, int pauseMsec = 0);

    std::unique_ptr<LvTestEnvironment> m_env;
    std::unique_ptr<ImageViewer> m_view;
};

void TestImageViewer::init()
{
    m_env = std::make_unique<LvTestEnvironment>();
    m_view = std::make_unique<ImageViewer>();
    m_view->resize(1000, 700);
    m_view->show();
    // Waits until the window is exposed, so that size and layout are real before anything is
    // measured.
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    QCOMPARE(m_view->size(), QSize(1000, 700));
}

void TestImageViewer::cleanup()
{
    // The view is destroyed before the environment it was created under.
    m_view.reset();
    m_env.reset();
}

void TestImageViewer::showPicture(int width, int height, int mode)
{
    m_view->changeScaleMode(mode);
    QImageMill image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(Qt::darkCyan));
    // The 12345 is the file size shown in the info line, which reads "12.06K" in descriptionLine.
    m_view->setImage(image, QString(), QStringLiteral("test.png"), 12345);
}

void TestImageViewer::largePictureFitsByIntegerSize()
{
    QSignalSpy zoom(m_view.get(), &ImageViewer::setBrowseScaledInfo);
    showPicture(4000, 3000);
    // 934/4000 = 0.2335 gives a width of exactly 934 px. The height is then 3000 · 0.2335 = 700.5,
    // which rounds to 701. Plain fitting to 700 rows would give 0.2333.
    QCOMPARE(m_view->getScale(), 934.0 / 4000.0);
    QCOMPARE(m_view->getScaleText(), QStringLiteral("23.35%"));
    QCOMPARE(zoom.last().at(0).toString(), QStringLiteral("23.35%"));
    const QRectF rect = m_view->getImageRect();
    QCOMPARE(qRound(rect.width()), 934);
    QCOMPARE(qRound(rect.height()), 701);
    QCOMPARE(m_view->getShift(), QPointF());
    // The 701 rows still count as no overflow, because one extra row is tolerated.
    QVERIFY(!m_view->hasOverflow());
    QCOMPARE(m_view->getMinScale(), 0.1);
}

void TestImageViewer::smallPictureStaysCentred()
{
    showPicture(100, 100);
    QCOMPARE(m_view->getScale(), 1.0);
    QCOMPARE(m_view->getImageRect(), QRectF(450, 300, 100, 100));
    QCOMPARE(m_view->cursor().shape(), Qt::ArrowCursor);
}

void TestImageViewer::scaleModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<double>("scale");
    // Fit width gives 1000/500 = 2. Fit height gives 700/1400 = 0.5. Fit takes min(1000/2000,
    // 700/700) = 0.5, and expand takes the larger, 1.0. The 20000 x 100 picture fits at 1000/20000
    // = 0.05.
    QTest::newRow("keep size") << int(Config::KeepImageSize) << 4000 << 3000 << 1.0;
    QTest::newRow("fit width") << int(Config::FitWidgetWidth) << 500 << 100 << 2.0;
    QTest::newRow("fit height") << int(Config::FitWidgetHeight) << 500 << 1400 << 0.5;
    QTest::newRow("fit") << int(Config::ScaleToFitWidget) << 2000 << 700 << 0.5;
    QTest::newRow("expand") << int(Config::ScaleToExpandWidget) << 2000 << 700 << 1.0;
    QTest::newRow("tiny picture lowers min scale") << int(Config::ScaleToFitWidget) << 20000 << 100 << 0.05;
}

void TestImageViewer::scaleModes()
{
    QFETCH(int, mode);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(double, scale);
    showPicture(width, height, mode);
    QCOMPARE(m_view->getScaleMode(), mode);
    QCOMPARE(m_view->getScale(), scale);
    // The minimum zoom is the smaller of 0.1 and the fitted scale, so a 0.05 fit lowers it.
    QCOMPARE(m_view->getMinScale(), qMin(scale, 0.1));
}

void TestImageViewer::zoomClampsAtTwentyAndMinScale()
{
    showPicture(200, 100, Config::KeepImageSize);
    QSignalSpy zoom(m_view.get(), &ImageViewer::setBrowseScaledInfo);
    // zoomIn adds its argument to the scale: 1 + 18.95 = 19.95.
    m_view->zoomIn(18.95);
    QVERIFY(qFuzzyCompare(m_view->getScale(), 19.95));
    QVERIFY(m_view->isMessageActive());
    QVERIFY(m_view->isZoomedByUser());
    m_view->zoomIn(0.1);
    // 19.95 + 0.1 = 20.05 is clamped to the upper limit of 20.
    QCOMPARE(m_view->getScale(), 20.0);
    QCOMPARE(zoom.last().at(0).toString(), QStringLiteral("2000.00%"));
    QCOMPARE(m_view->getMessageText(), QStringLiteral("2000.00%"));
    const int emitted = zoom.count();
    m_view->zoomIn(0.1);
    // Once at the limit, a further zoom emits no new signal.
    QCOMPARE(zoom.count(), emitted);

    // 20 − 100 is clamped to the minimum 0.1, and a further step down stays there.
    m_view->zoomIn(-100);
    QCOMPARE(m_view->getScale(), 0.1);
    m_view->zoomIn(-0.05);
    QCOMPARE(m_view->getScale(), 0.1);
    // The message goes after its second.
    QTRY_VERIFY_WITH_TIMEOUT(!m_view->isMessageActive(), 3000);
}

void TestImageViewer::pivotOutsideDoesNothing()
{
    showPicture(4000, 3000);
    const double scale = m_view->getScale();
    // x = −1 lies left of the view, and y = 700 lies one row below its last row, 699. Neither
    // pivot zooms or marks the zoom as the user's.
    m_view->zoomIn(0.5, QPoint(-1, 300));
    m_view->zoomIn(0.5, QPoint(500, 700));
    QCOMPARE(m_view->getScale(), scale);
    QVERIFY(!m_view->isZoomedByUser());
}

void TestImageViewer::pivotZoomKeepsPointUnderMouse()
{
    showPicture(4000, 3000, Config::KeepImageSize);
    const QPoint pivot(800, 200);
    const QRectF before = m_view->getImageRect();
    // This is the picture coordinate under the pivot before zooming.
    const QPointF underMouse = (pivot - before.topLeft()) / m_view->getScale();
    m_view->zoomIn(0.5, pivot);
    const QRectF after = m_view->getImageRect();
    // After zooming, that picture point must land within one pixel of the pivot.
    const QPointF moved = after.topLeft() + underMouse * m_view->getScale();
    QVERIFY2(qAbs(moved.x() - pivot.x()) <= 1 && qAbs(moved.y() - pivot.y()) <= 1,
             qPrintable(QStringLiteral("%1,%2").arg(moved.x()).arg(moved.y())));
}

void TestImageViewer::turnsAndMirrors()
{
    showPicture(400, 200);
    m_view->rotateLeft();
    // A left turn is −90 degrees and swaps width and height.
    QCOMPARE(m_view->getRotation(), -90);
    QCOMPARE(m_view->getImage().size(), QSize(200, 400));
    m_view->rotateLeft();
    m_view->rotateLeft();
    m_view->rotateLeft();
    // Four left turns come back to 0, not to −360.
    QCOMPARE(m_view->getRotation(), 0);
    QCOMPARE(m_view->getImage().size(), QSize(400, 200));
    m_view->rotateRight();
    m_view->rotateLeft();
    // A right turn undoes a left turn.
    QCOMPARE(m_view->getRotation(), 0);

    QImageMill marked(4, 2, QImage::Format_ARGB32);
    marked.fill(QColor(Qt::white));
    // The one red pixel at (0, 0) marks where each mirror moves the picture's corner.
    marked.setPixel(0, 0, qRgb(255, 0, 0));
    m_view->setImage(marked, QString(), QStringLiteral("m.png"), 10);
    m_view->mirrorHorizontal();
    QVERIFY(m_view->getMirrorH());
    // On a 4-pixel-wide picture, a horizontal mirror moves column 0 to column 3.
    QCOMPARE(m_view->getImage().pixel(3, 0), qRgb(255, 0, 0));
    m_view->mirrorVertical();
    // A vertical mirror then moves row 0 to row 1 of 2.
    QCOMPARE(m_view->getImage().pixel(3, 1), qRgb(255, 0, 0));
    m_view->rotate(90);
    // rotate(90) on the mirrored 4 x 2 picture gives 2 x 4.
    QCOMPARE(m_view->getImage().size(), QSize(2, 4));
    // A new picture starts afresh.
    m_view->setImage(marked, QString(), QStringLiteral("m.png"), 10);
    QCOMPARE(m_view->getRotation(), 0);
    QVERIFY(!m_view->getMirrorH() && !m_view->getMirrorV());
}

void TestImageViewer::alignBottomRightShowsCorner()
{
    showPicture(2000, 1500, Config::KeepImageSize);
    m_view->changeAlignMode(Config::AlignRightBottom);
    QRectF rect = m_view->getImageRect();
    // The 2000 x 1500 picture is larger than the view, so right-bottom alignment puts its corner
    // at the view's corner, (1000, 700).
    QCOMPARE(rect.right(), 1000.0);
    QCOMPARE(rect.bottom(), 700.0);
    m_view->changeAlignMode(Config::AlignLeftTop);
    rect = m_view->getImageRect();
    QCOMPARE(rect.topLeft(), QPointF(0, 0));
    // The out-of-range mode 9 leaves the mode at AlignLeftTop.
    m_view->changeAlignMode(9);
    QCOMPARE(m_view->getAlignMode(), int(Config::AlignLeftTop));
}

void TestImageViewer::overflowToleratesOnePixel_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("overflow");
    // One extra row is tolerated, but one extra column already counts as overflow.
    QTest::newRow("one pixel taller") << 500 << 701 << false;
    QTest::newRow("two pixels taller") << 500 << 702 << true;
    QTest::newRow("one pixel wider") << 1001 << 300 << true;
}

void TestImageViewer::overflowToleratesOnePixel()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, overflow);
    showPicture(width, height, Config::KeepImageSize);
    QCOMPARE(m_view->hasOverflow(), overflow);
    // The open-hand cursor appears only when the picture overflows.
    QCOMPARE(m_view->cursor().shape(), overflow ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

void TestImageViewer::drag(const QList<QPoint> &points, int pauseMsec)
{
    // No release is sent here, and callers release when they need to.
    QTest::mousePress(m_view.get(), Qt::LeftButton, Qt::NoModifier, points.first());
    for (int i = 1; i < points.size(); ++i) {
        // The pause comes only before the last move.
        if (pauseMsec > 0 && i == points.size() - 1)
            QTest::qWait(pauseMsec);
        // The event is built by hand so that each move carries Qt::LeftButton as held.
        QMouseEvent move(QEvent::MouseMove, points[i], m_view->mapToGlobal(points[i]), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(m_view.get(), &move);
    }
}

void TestImageViewer::shortDragDoesNotScroll()
{
    showPicture(4000, 3000, Config::KeepImageSize);
    const QPointF shift = m_view->getShift();
    // Every point stays within 10 px of the press on each axis, so the tracker stays Pressed and
    // nothing scrolls.
    drag({QPoint(500, 350), QPoint(505, 355), QPoint(510, 360), QPoint(490, 340)});
    QCOMPARE(m_view->getShift(), shift);
    QCOMPARE(m_view->getTracker()->getState(), VelocityTracker::Pressed);
    QTest::mouseRelease(m_view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(490, 340));
    // A release that never scrolled goes straight back to Steady.
    QCOMPARE(m_view->getTracker()->getState(), VelocityTracker::Steady);
    QCOMPARE(m_view->getShift(), shift);

    drag({QPoint(500, 350), QPoint(511, 350)});
    // 11 px passes the threshold, and the shift follows the whole 11 px, not only the part beyond
    // 10.
    QCOMPARE(m_view->getShift(), shift + QPointF(11, 0));
    QCOMPARE(m_view->getTracker()->getState(), VelocityTracker::ManualScroll);
    QTest::mouseRelease(m_view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(511, 350));
}

void TestImageViewer::fastDragKeepsScrollingAndDecays()
{
    // 8000 x 6000 leaves room for a long follow-through in either direction.
    showPicture(8000, 6000, Config::KeepImageSize);
    VelocityTracker *tracker = m_view->getTracker();
    QSignalSpy deltas(tracker, &VelocityTracker::changedDelta);
    // The drag moves left by 20 px, then by 40 more after 120 ms.
    drag({QPoint(500, 350), QPoint(480, 350), QPoint(440, 350)}, 120);
    QTest::mouseRelease(m_view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(440, 350));
    QCOMPARE(tracker->getState(), VelocityTracker::AutoScroll);
    // Deltas emitted during the drag are skipped when checking the slowdown.
    const int dragDeltas = deltas.count();
    const QPointF released = m_view->getShift();
    QTRY_COMPARE_WITH_TIMEOUT(tracker->getState(), VelocityTracker::Steady, 5000);
    // The follow-through carried the picture more than 100 px further left after release.
    QVERIFY(m_view->getShift().x() < released.x() - 100);
    // Each follow-through step is one pixel slower than the one before, down to rest.
    int previous = 1000;
    // The 1000 lets the first follow-through step have any speed.
    for (int i = dragDeltas; i < deltas.count(); ++i) {
        const int speed = qAbs(deltas.at(i).at(0).toPoint().x());
        QCOMPARE(speed, previous == 1000 ? speed : previous - 1);
        previous = speed;
    }
    // This also fails when no follow-through delta arrived, since previous would still be 1000.
    QCOMPARE(previous, 0);
}

void TestImageViewer::pressStopsFollowThrough()
{
    showPicture(8000, 6000, Config::KeepImageSize);
    VelocityTracker *tracker = m_view->getTracker();
    drag({QPoint(500, 350), QPoint(520, 350), QPoint(580, 350)}, 120);
    QTest::mouseRelease(m_view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(580, 350));
    QCOMPARE(tracker->getState(), VelocityTracker::AutoScroll);
    // Waits partway into the follow-through.
    QTest::qWait(60);
    QTest::mousePress(m_view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(580, 350));
    // A press during follow-through stops it at once, with state Stop and zero speed.
    QCOMPARE(tracker->getState(), VelocityTracker::Stop);
    QCOMPARE(tracker->getSpeed(), QPoint());
    const QPointF stopped = m_view->getShift();
    QTest::qWait(100);
    // Nothing moves during the next 100 ms.
    QCOMPARE(m_view->getShift(), stopped);
    QTest::mouseRelease(m_view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(580, 350));
    // Releasing after a stop gives Steady.
    QCOMPARE(tracker->getState(), VelocityTracker::Steady);
}

void TestImageViewer::descriptionLine()
{
    QSignalSpy info(m_view.get(), &ImageViewer::setBrowseImageInfo);
    QSignalSpy preview(m_view.get(), &ImageViewer::pagePreviewCheck);
    showPicture(300, 200);
    // 12345 / 1024 = 12.055, shown as "12.06K". Note the two spaces between parts.
    QCOMPARE(info.last().at(0).toString(), QStringLiteral("test.png  [w: 300px , h: 200px]  [size: 12.06K]"));
    // The preview check receives only the file name.
    QCOMPARE(preview.last().at(0).toString(), QStringLiteral("test.png"));
    m_view->setImage(QImageMill(), QString(), QStringLiteral("a"), 3 * 1048576 + 1);
    // An empty QImageMill shows 0 x 0, and 3·1048576 + 1 bytes reads "3.00M".
    QCOMPARE(info.last().at(0).toString(), QStringLiteral("a  [w: 0px , h: 0px]  [size: 3.00M]"));
    m_view->setImage(QImageMill(), QString(), QStringLiteral("b"), 1024);
    // Exactly 1024 bytes is still shown in bytes.
    QCOMPARE(info.last().at(0).toString(), QStringLiteral("b  [w: 0px , h: 0px]  [size: 1024B]"));
}

void TestImageViewer::copiesToClipboard()
{
    showPicture(30, 20);
    // Turning 30 x 20 to the right gives 20 x 30, and the clipboard receives the turned picture.
    m_view->rotateRight();
    QCOMPARE(QColor(m_view->getImage().pixel(5, 5)), QColor(Qt::darkCyan));
    m_view->copyToClipboard();
    const QImage copied = QApplication::clipboard()->image();
    QCOMPARE(copied.size(), QSize(20, 30));
    QCOMPARE(QColor(copied.pixel(5, 5)), QColor(Qt::darkCyan));
}

// A picture kept in row blocks is painted through scale-and-crop of its visible part.
void TestImageViewer::bigPicturePaintsVisiblePart()
{
    QImageMill big(400, 300, QImage::Format_ARGB32);
    // Row-block storage with a stride of 400·4 bytes makes isBigImage true.
    QVERIFY(big.alloc_buffer(400 * 4, 300));
    QVERIFY(big.isBigImage());
    for (int y = 0; y < 300; ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(big.scanLineEx(y));
        for (int x = 0; x < 400; ++x)
            row[x] = x < 200 ? qRgb(255, 0, 0) : qRgb(0, 0, 255);
    }
    m_view->changeScaleMode(Config::KeepImageSize);
    m_view->setImage(big, QString(), QStringLiteral("big.tif"), 480000);
    QVERIFY(m_view->getImage().isBigImage());
    QImage shot = m_view->grab().toImage();
    // At scale 1 the picture is centred over x 300–700 and y 200–500, so 350 is red, 650 is blue,
    // and (100, 100) shows the background.
    QCOMPARE(QColor(shot.pixel(350, 350)), QColor(255, 0, 0));
    QCOMPARE(QColor(shot.pixel(650, 350)), QColor(0, 0, 255));
    QCOMPARE(QColor(shot.pixel(100, 100)), QColor(QStringLiteral("#1b1b1b")));
    m_view->copyToClipboard();
    const QImage copied = QApplication::clipboard()->image();
    // The clipboard gets the whole picture, not just the painted part.
    QCOMPARE(copied.size(), QSize(400, 300));
    QCOMPARE(QColor(copied.pixel(10, 10)), QColor(255, 0, 0));
    QCOMPARE(QColor(copied.pixel(390, 290)), QColor(0, 0, 255));

    // Zoomed past the view, only the part on screen is made.
    m_view->zoomIn(2.0, QPoint(500, 350));
    // 1 + 2 = 3. The pivot (500, 350) is picture column 200, the red–blue border, so the picture
    // now spans x −100 to 1100. View x = 10 is column ≈ 37 (red) and x = 990 is column ≈ 363
    // (blue).
    QCOMPARE(m_view->getScale(), 3.0);
    shot = m_view->grab().toImage();
    QCOMPARE(QColor(shot.pixel(10, 350)), QColor(255, 0, 0));
    QCOMPARE(QColor(shot.pixel(990, 350)), QColor(0, 0, 255));
}

namespace {
// The noise field, in ordinary or row-block storage.
QImageMill noisyField(bool big)
{
    // This is the same size as the 4000 x 3000 picture in the fit test, so it fits at 0.2335.
    const QSize size(4000, 3000);
    const QImage noise = LvTest::noiseField(size);
    if (!big)
        return QImageMill(noise);
    QImageMill image(size.width(), size.height(), QImage::Format_RGB32);
    // If allocation fails, a null image is returned, and callers check isNull.
    if (!image.alloc_buffer(size.width() * 4, size.height()))
        return {};
    for (int y = 0; y < size.height(); ++y)
        memcpy(image.scanLineEx(y), noise.constScanLine(y), size_t(size.width()) * 4);
    return image;
}
} // namespace

// A fitted photo is drawn through a box filter, not by picking pixels, unless
// the user asked for no smoothing; big pictures alike.
void TestImageViewer::reducedPictureIsSmooth_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("big");
    QTest::addColumn<bool>("smooth");
    QTest::newRow("when zoomed in") << int(Config::AntialiasWhenZoomIn) << false << true;
    QTest::newRow("always") << int(Config::AlwaysAntialias) << false << true;
    QTest::newRow("never") << int(Config::NoAntialias) << false << false;
    QTest::newRow("big, when zoomed in") << int(Config::AntialiasWhenZoomIn) << true << true;
    QTest::newRow("big, never") << int(Config::NoAntialias) << true << false;
}

void TestImageViewer::reducedPictureIsSmooth()
{
    QFETCH(int, mode);
    QFETCH(bool, big);
    QFETCH(bool, smooth);
    const QImageMill field = noisyField(big);
    QVERIFY(!field.isNull());
    QCOMPARE(field.isBigImage(), big);
    m_view->changeAntialiasMode(mode);
    m_view->setImage(field, QString(), QStringLiteral("noise.png"), 1);
    // This is the same 934/4000 fit as the large-picture test.
    QCOMPARE(m_view->getScale(), 0.2335);

    const QRect picture = m_view->getImageRect().toAlignedRect();
    QImage shot;
    // The copy is made off the user-interface thread; the first frame may come without it.
    QTRY_VERIFY((shot = m_view->grab().toImage(), m_view->paintedDisplayCopy() == smooth));
    // A 10 px inset keeps picture edges and background out of the measure.
    const QRect inside = picture.adjusted(10, 10, -10, -10);
    const double shown = LvTest::neighbourDifference(shot, inside);
    const QImage plain = noisyField(false).toImage();
    const QImage boxed = LvTest::boxReduced(plain, picture.size());
    const QImage picked = plain.scaled(picture.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const double boxReference = LvTest::neighbourDifference(boxed, boxed.rect().adjusted(10, 10, -10, -10));
    const double pickReference = LvTest::neighbourDifference(picked, picked.rect().adjusted(10, 10, -10, -10));
    // Guards that the measure tells the two references apart by more than threefold.
    QVERIFY(pickReference > 3 * boxReference);
    const QString figures =
        QStringLiteral("shown %1, box %2, nearest %3").arg(shown).arg(boxReference).arg(pickReference);
    // A smooth picture must be within 25 % of the box reference, and an unsmoothed one within 10 %
    // of nearest-pixel picking.
    if (smooth)
        QVERIFY2(qAbs(shown - boxReference) <= 0.25 * boxReference, qPrintable(figures));
    else
        QVERIFY2(qAbs(shown - pickReference) <= 0.1 * pickReference, qPrintable(figures));
}

// The copy belongs to the picture as shown: a turn makes a new one, and at
// 100 % the picture itself is drawn.
void TestImageViewer::smoothCopyFollowsTurnsAndZoom()
{
    QImageMill halves(4000, 3000, QImage::Format_RGB32);
    halves.fill(QColor(Qt::blue));
    for (int y = 0; y < 3000; ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(halves.scanLine(y));
        // The left 2000 columns become red over the blue fill.
        std::fill(row, row + 2000, qRgb(255, 0, 0));
    }
    m_view->setImage(halves, QString(), QStringLiteral("halves.png"), 1);
    QImage shot;
    QTRY_VERIFY((shot = m_view->grab().toImage(), m_view->paintedDisplayCopy()));
    const QRectF before = m_view->getImageRect();
    QCOMPARE(QColor(shot.pixel(before.toRect().left() + 20, 350)), QColor(Qt::red));
    // 20 px inside each edge avoids blended border pixels.
    QCOMPARE(QColor(shot.pixel(before.toRect().right() - 20, 350)), QColor(Qt::blue));

    // A quarter turn to the right brings the left half to the top.
    m_view->rotateRight();
    QTRY_VERIFY((shot = m_view->grab().toImage(), m_view->paintedDisplayCopy()));
    const QRect turned = m_view->getImageRect().toRect();
    QVERIFY(turned.height() > turned.width());
    // Column 500 is the view's centre, through the turned picture's top and bottom.
    QCOMPARE(QColor(shot.pixel(500, turned.top() + 20)), QColor(Qt::red));
    QCOMPARE(QColor(shot.pixel(500, turned.bottom() - 20)), QColor(Qt::blue));

    // Because zoomIn adds to the scale, passing 1 − scale lands exactly on 1.0.
    m_view->zoomIn(1.0 - m_view->getScale(), QPoint(500, 350));
    QCOMPARE(m_view->getScale(), 1.0);
    m_view->grab();
    // At 100 % the picture itself is painted, with no display copy.
    QVERIFY(!m_view->paintedDisplayCopy());
}

// On a screen of twice the density the picture is made at the screen's own
// pixels, not at half of them and enlarged. Run with QT_SCALE_FACTOR=2.
void TestImageViewer::hiDpiPictureAtDevicePixels()
{
    if (m_view->devicePixelRatioF() != 2.0)
        QSKIP("needs a device pixel ratio of 2 (QT_SCALE_FACTOR=2)");
    // Half the view, so that the screen's pixels see the same reduction as above.
    m_view->resize(500, 350);
    m_view->setImage(noisyField(false), QString(), QStringLiteral("noise.png"), 1);
    QCOMPARE(m_view->getScale(), 0.117);
    QImage shot;
    QTRY_VERIFY((shot = m_view->grab().toImage(), m_view->paintedDisplayCopy()));
    // The grab is at device pixels: 500 x 350 logical × 2.
    QCOMPARE(shot.size(), QSize(1000, 700));
    const QRectF logical = m_view->getImageRect();
    // The origin is the logical corner doubled, and the size is what deviceSize gives at ratio 2.
    const QRect picture(QPoint(qRound(logical.left() * 2), qRound(logical.top() * 2)),
                        CDisplayScaler::deviceSize(m_view->getImage().size(), m_view->getScale(), 2.0));
    const QImage boxed = LvTest::boxReduced(noisyField(false).toImage(), picture.size());
    const double reference = LvTest::neighbourDifference(boxed, boxed.rect().adjusted(10, 10, -10, -10));
    const double shown = LvTest::neighbourDifference(shot, picture.adjusted(10, 10, -10, -10));
    // As in reducedPictureIsSmooth, the painted picture must be within 25 % of the box reference
    // at device size.
    QVERIFY2(qAbs(shown - reference) <= 0.25 * reference,
             qPrintable(QStringLiteral("shown %1, box at device pixels %2").arg(shown).arg(reference)));
}

void TestImageViewer::standInFollowsTheViewSize_data()
{
    QTest::addColumn<QSize>("view");
    QTest::newRow("same size") << QSize(1000, 700);
    QTest::newRow("narrower") << QSize(800, 700);
    QTest::newRow("lower") << QSize(1000, 500);
    QTest::newRow("larger") << QSize(1200, 900);
}

// The stand-in shown while a 3000 x 2000 picture decodes was made for the view
// as it was; when the window manager resizes the view before the picture
// arrives, it is drawn where and as large as the fitted picture will be.
void TestImageViewer::standInFollowsTheViewSize()
{
    QFETCH(QSize, view);
    const QSize picture(3000, 2000);
    // The image is sized for the view as it is now, 1000 x 700, before any resize.
    QImage standIn(CDisplayScaler::deviceSize(
                       picture, ImageViewer::fitScale(Config::ScaleLargeImageToFitWidget, m_view->size(), picture),
                       m_view->devicePixelRatioF()),
                   QImage::Format_RGB32);
    // The fill 220, 30, 30 is what the red test at the scan picks out.
    standIn.fill(QColor(220, 30, 30));
    m_view->changeScaleMode(Config::ScaleLargeImageToFitWidget);
    m_view->showStandIn(standIn, picture, QStringLiteral("wide.jpg"), 1);
    m_view->resize(view);
    // QTRY waits until the resize has taken effect.
    QTRY_COMPARE(m_view->size(), view);
    const QImage shot = m_view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QRect red;
    const qreal ratio = m_view->devicePixelRatioF();
    // Collects pixels with red above 180 and green below 80, maps each device pixel back to
    // logical by dividing by the ratio, and unions them into a bounding rectangle.
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (qRed(shot.pixel(x, y)) > 180 && qGreen(shot.pixel(x, y)) < 80)
                red |= QRect(QPoint(qRound(x / ratio), qRound(y / ratio)), QSize(1, 1));
    // The fitted rectangle is centred in the new view at the scale fitScale gives for it.
    const double scale = ImageViewer::fitScale(Config::ScaleLargeImageToFitWidget, view, picture);
    const QRectF fitted((view.width() - picture.width() * scale) / 2, (view.height() - picture.height() * scale) / 2,
                        picture.width() * scale, picture.height() * scale);
    const QString seen = QString("drawn at %1,%2 %3x%4, fitted %5,%6 %7x%8")
                             .arg(red.x())
                             .arg(red.y())
                             .arg(red.width())
                             .arg(red.height())
                             .arg(fitted.x())
                             .arg(fitted.y())
                             .arg(fitted.width())
                             .arg(fitted.height());
    // Allows 1.5 px for position and 2 px for size, for rounding between device and logical
    // pixels.
    QVERIFY2(qAbs(red.left() - fitted.left()) <= 1.5 && qAbs(red.top() - fitted.top()) <= 1.5
                 && qAbs(red.width() - fitted.width()) <= 2 && qAbs(red.height() - fitted.height()) <= 2,
             qPrintable(seen));
}

QTEST_MAIN(TestImageViewer)
#include "test_imageviewer.moc"
