/*
 * Tests CWindowEdgeResizer on a frameless 400 × 300 window at (100, 100), limited to between 200 ×
 * 150 and 600 × 500, whose single content child fills it. Mouse events go through the platform
 * window to that child. A press near an edge starts a resize, moves update the CBackFrame outline,
 * and the release applies the outline as the window geometry in one step. Escape, a move with no
 * button held, a maximized window or a false resizable callback must end or prevent the resize,
 * and every test must leave no override cursor behind.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QtTest>

#include "mainwindow/cwindowedgeresizer.h"
#include "viewer/cbackframe.h"

// Resizing a frameless window by its edges: the outline follows the drag, the
// window changes once at the release, within its size limits.
class TestEdgeResize : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void dragShowsOutlineAndAppliesAtRelease_data();
    void dragShowsOutlineAndAppliesAtRelease();
    void hoverShowsResizeCursor();
    void escapeCancels();
    void lostReleaseCancels();
    void noResizeWhileMaximized_data();
    void noResizeWhileMaximized();
    void pressInsideIsLeftAlone();

private:
    // A mouse event at a point of the window, delivered to the child under it as the platform would.
    void sendMouse(QEvent::Type type, const QPoint &local);

    // Rebuilt in init() and deleted in cleanup(); the content, outline and resizer are its
    // children and are deleted with it.
    QWidget *m_window = nullptr;
    QWidget *m_content = nullptr;
    CBackFrame *m_outline = nullptr;
    CWindowEdgeResizer *m_resizer = nullptr;
    // Returned by the callback given to the resizer, so a test can refuse resizing at any time.
    bool m_resizable = true;
};

// Start geometry; in window coordinates, x 1..2 and 397..398 lie at the left and right sides, and
// y 1..2 and 297..298 at the top and bottom.
const QRect kStart(100, 100, 400, 300);

// Counts the window's relayouts.
class ResizeCounter : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The bool adds 0 or 1; returning false lets every event through.
        count += event->type() == QEvent::Resize;
        return false;
    }
};

void TestEdgeResize::init()
{
    // Restored for each test because noResizeWhileMaximized sets it to false.
    m_resizable = true;
    m_window = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint);
    m_content = new QWidget(m_window);
    // Tracking lets moves without a button reach the child, which the hover test needs.
    m_content->setMouseTracking(true);
    auto *layout = new QVBoxLayout(m_window);
    // Zero margins make the child cover the whole window, so edge points fall on it.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);
    m_window->setMinimumSize(200, 150);
    m_window->setMaximumSize(600, 500);
    m_window->setGeometry(kStart);
    m_outline = new CBackFrame(m_window);
    m_resizer = new CWindowEdgeResizer(
        m_window, m_outline, 6, [this] { return m_resizable; }, m_window);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QCOMPARE(m_window->geometry(), kStart);
}

void TestEdgeResize::cleanup()
{
    delete m_window;
    m_window = nullptr;
    QVERIFY(!QApplication::overrideCursor());
}

void TestEdgeResize::sendMouse(QEvent::Type type, const QPoint &local)
{
    // Through the window as the platform delivers it, so the toolkit's own press
    // and release bookkeeping runs too.
    QWindow *window = m_window->windowHandle();
    if (type == QEvent::MouseButtonPress)
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, local);
    else if (type == QEvent::MouseButtonRelease)
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, local);
    else
        QTest::mouseMove(window, local);
}

// Right and bottom drags move only that edge; left and top drags move the origin and keep the
// opposite edge, so left by -30 gives x 70 and width 430. The limits clamp the size and, for left
// or top, pin the far edge: left by +350 would leave width 50, clamped to 200 at x 500 - 200 =
// 300; top by -900 would give height 1200, clamped to 500 at y 400 - 500 = -100.
void TestEdgeResize::dragShowsOutlineAndAppliesAtRelease_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<QRect>("expected");

    QTest::newRow("right") << QPoint(397, 150) << QPoint(50, 20) << QRect(100, 100, 450, 300);
    QTest::newRow("bottom") << QPoint(200, 297) << QPoint(10, 40) << QRect(100, 100, 400, 340);
    QTest::newRow("left keeps the right edge") << QPoint(2, 150) << QPoint(-30, 5) << QRect(70, 100, 430, 300);
    QTest::newRow("top keeps the bottom edge") << QPoint(200, 2) << QPoint(0, 20) << QRect(100, 120, 400, 280);
    QTest::newRow("top left") << QPoint(2, 2) << QPoint(20, 10) << QRect(120, 110, 380, 290);
    QTest::newRow("top right") << QPoint(398, 1) << QPoint(30, -10) << QRect(100, 90, 430, 310);
    QTest::newRow("bottom left") << QPoint(1, 298) << QPoint(-10, 30) << QRect(90, 100, 410, 330);
    QTest::newRow("bottom right") << QPoint(397, 297) << QPoint(50, 60) << QRect(100, 100, 450, 360);
    QTest::newRow("below the minimum") << QPoint(397, 297) << QPoint(-300, -300) << QRect(100, 100, 200, 150);
    QTest::newRow("left below the minimum") << QPoint(2, 150) << QPoint(350, 0) << QRect(300, 100, 200, 300);
    QTest::newRow("above the maximum") << QPoint(397, 297) << QPoint(900, 900) << QRect(100, 100, 600, 500);
    QTest::newRow("top above the maximum") << QPoint(200, 2) << QPoint(0, -900) << QRect(100, -100, 400, 500);
}

void TestEdgeResize::dragShowsOutlineAndAppliesAtRelease()
{
    QFETCH(QPoint, press);
    QFETCH(QPoint, delta);
    QFETCH(QRect, expected);

    sendMouse(QEvent::MouseButtonPress, press);
    QVERIFY(m_resizer->isResizing());
    QVERIFY(m_outline->isVisible());
    QCOMPARE(m_outline->getRect(), kStart);

    // Two moves check that the outline follows the latest position, not the first.
    sendMouse(QEvent::MouseMove, press + delta / 2);
    sendMouse(QEvent::MouseMove, press + delta);
    QCOMPARE(m_outline->getRect(), expected);
    QCOMPARE(m_window->geometry(), kStart); // nothing relays out during the drag

    // Installed only now, so the count covers the release alone and must be exactly one.
    ResizeCounter resizes;
    m_window->installEventFilter(&resizes);
    sendMouse(QEvent::MouseButtonRelease, press + delta);
    QCOMPARE(m_window->geometry(), expected);
    QVERIFY(!m_outline->isVisible());
    QVERIFY(!m_resizer->isResizing());
    QCOMPARE(resizes.count, 1);
}

void TestEdgeResize::hoverShowsResizeCursor()
{
    const struct
    {
        QPoint at;
        Qt::CursorShape shape;
    } rows[] = {{{397, 150}, Qt::SizeHorCursor}, {{2, 150}, Qt::SizeHorCursor},  {{200, 2}, Qt::SizeVerCursor},
                {{200, 297}, Qt::SizeVerCursor}, {{2, 2}, Qt::SizeFDiagCursor},  {{397, 297}, Qt::SizeFDiagCursor},
                {{397, 2}, Qt::SizeBDiagCursor}, {{2, 297}, Qt::SizeBDiagCursor}};
    // Each side must give a horizontal or vertical arrow and each corner a diagonal; the move to
    // the centre afterwards must remove the override cursor.
    for (const auto &row : rows) {
        sendMouse(QEvent::MouseMove, row.at);
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), row.shape);
    }
    sendMouse(QEvent::MouseMove, QPoint(200, 150));
    QVERIFY(!QApplication::overrideCursor());
}

void TestEdgeResize::escapeCancels()
{
    sendMouse(QEvent::MouseButtonPress, QPoint(397, 297));
    sendMouse(QEvent::MouseMove, QPoint(480, 380));
    // Bottom-right by (83, 83) makes the outline 483 × 383 with the origin unchanged.
    QCOMPARE(m_outline->getRect(), QRect(100, 100, 483, 383));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(m_content, &escape);
    QVERIFY(!m_outline->isVisible());
    QVERIFY(!m_resizer->isResizing());
    QVERIFY(!QApplication::overrideCursor());
    // The release after Escape must apply nothing.
    sendMouse(QEvent::MouseButtonRelease, QPoint(480, 380));
    QCOMPARE(m_window->geometry(), kStart);
}

void TestEdgeResize::lostReleaseCancels()
{
    sendMouse(QEvent::MouseButtonPress, QPoint(397, 297));
    sendMouse(QEvent::MouseMove, QPoint(480, 380));
    QVERIFY(m_outline->isVisible());
    const QPoint at(450, 350);
    // Built by hand and sent straight to the child with no button held, while the press went
    // through the window; the test expects the resizer to cancel on it.
    QMouseEvent move(QEvent::MouseMove, m_content->mapFrom(m_window, at), m_window->mapToGlobal(at), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(m_content, &move);
    QVERIFY(!m_outline->isVisible());
    QVERIFY(!m_resizer->isResizing());
    QCOMPARE(m_window->geometry(), kStart);
    // Pairs with the earlier press through the window, so its press state ends.
    sendMouse(QEvent::MouseButtonRelease, at);
}

void TestEdgeResize::noResizeWhileMaximized_data()
{
    QTest::addColumn<bool>("showMaximized");
    QTest::newRow("window maximized") << true;
    QTest::newRow("owner says not resizable") << false;
}

void TestEdgeResize::noResizeWhileMaximized()
{
    QFETCH(bool, showMaximized);
    if (showMaximized) {
        m_window->showMaximized();
        // Maximizing takes effect asynchronously, so the test waits for the geometry to change.
        QTRY_VERIFY(m_window->geometry() != kStart);
    } else {
        m_resizable = false;
    }
    const QRect before = m_window->geometry();
    // Two pixels inside the bottom-right corner of whatever geometry the window has now.
    const QPoint corner(before.width() - 2, before.height() - 2);
    sendMouse(QEvent::MouseButtonPress, corner);
    QVERIFY(!m_resizer->isResizing());
    QVERIFY(!m_outline->isVisible());
    sendMouse(QEvent::MouseMove, corner - QPoint(50, 50));
    sendMouse(QEvent::MouseButtonRelease, corner - QPoint(50, 50));
    QCOMPARE(m_window->geometry(), before);
    sendMouse(QEvent::MouseMove, corner);
    // Hovering that corner must not show a resize cursor either.
    QVERIFY(!QApplication::overrideCursor());
}

void TestEdgeResize::pressInsideIsLeftAlone()
{
    sendMouse(QEvent::MouseButtonPress, QPoint(200, 150));
    QVERIFY(!m_resizer->isResizing());
    QVERIFY(!m_outline->isVisible());
    sendMouse(QEvent::MouseButtonRelease, QPoint(200, 150));
    QCOMPARE(m_window->geometry(), kStart);
}

QTEST_MAIN(TestEdgeResize)
#include "test_edgeresize.moc"
