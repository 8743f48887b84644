/*
 * Tests CSoftwareRendering: isEmulated sorts renderer names, keep writes the probe's answer as an
 * emulated or native line to opengl-renderer under XDG_CACHE_HOME, and applyKnownAnswer reads that
 * line back and sets QT_XCB_GL_INTEGRATION, context sharing and the scene-graph backend. All of
 * these settings belong to the whole process, so initTestCase moves the cache into the fixture
 * folder, and init clears the settings and the answer file before each case.
 */
#include <QQuickWindow>
#include <QtTest>

#include "lvtestfixture.h"
#include "shell/csoftwarerendering.h"

// The kept answer decides a start before the toolkit loads any OpenGL: a fresh
// "emulated" answer turns OpenGL off, a fresh "native" one shares the
// contexts; a missing, stale or other one leaves the probe to the start, which
// then shares nothing, so the application object loads no OpenGL.
class TestSoftwareRendering : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void emulatedRenderers_data();
    void emulatedRenderers();
    void keptAnswer_data();
    void keptAnswer();
    void chosenAnswer_data();
    void chosenAnswer();

private:
    // Lies under the cache folder that initTestCase assigns to XDG_CACHE_HOME, where keep writes
    // and applyKnownAnswer reads.
    QString answerFile() const { return m_env.path("cache/lumivue/opengl-renderer"); }

    LvTestEnvironment m_env;
    // QT_QUICK_BACKEND as found at start, cleared during the tests so it cannot choose the
    // backend, then put back.
    QByteArray m_backend;
};

void TestSoftwareRendering::initTestCase()
{
    m_backend = qgetenv("QT_QUICK_BACKEND");
    qunsetenv("QT_QUICK_BACKEND");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_env.path("cache")));
}

void TestSoftwareRendering::cleanupTestCase()
{
    qputenv("QT_QUICK_BACKEND", m_backend);
}

// Returns the process to a start with no kept answer; chosenAnswer calls it again to act out the
// next start.
void TestSoftwareRendering::init()
{
    qunsetenv("QT_XCB_GL_INTEGRATION");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, false);
    QQuickWindow::setSceneGraphBackend(QString());
    QFile::remove(answerFile());
}

// Software rasterisers count as emulated even with a version suffix; hardware names and an empty
// name do not.
void TestSoftwareRendering::emulatedRenderers_data()
{
    QTest::addColumn<QString>("renderer");
    QTest::addColumn<bool>("emulated");
    QTest::newRow("llvmpipe") << "llvmpipe (LLVM 15.0.6, 256 bits)" << true;
    QTest::newRow("softpipe") << "softpipe" << true;
    QTest::newRow("Windows GDI") << "GDI Generic Software Rasterizer" << true;
    QTest::newRow("Intel") << "Mesa Intel(R) UHD Graphics 620 (KBL GT2)" << false;
    QTest::newRow("NVIDIA") << "NVIDIA GeForce RTX 3060/PCIe/SSE2" << false;
    QTest::newRow("none") << "" << false;
}

void TestSoftwareRendering::emulatedRenderers()
{
    QFETCH(QString, renderer);
    QFETCH(bool, emulated);
    QCOMPARE(CSoftwareRendering::isEmulated(renderer), emulated);
}

// Age comes from the modification time: 1 hour is fresh, 30 hours stale, and -1 means no file.
// Only fresh emulated or native content is known.
void TestSoftwareRendering::keptAnswer_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("ageHours");
    QTest::addColumn<bool>("known");
    QTest::addColumn<bool>("openGL");
    QTest::addColumn<bool>("shared");
    QTest::newRow("fresh emulated") << QByteArray("emulated llvmpipe (LLVM 15.0.6, 256 bits)\n") << 1 << true << false
                                    << false;
    QTest::newRow("stale emulated") << QByteArray("emulated llvmpipe\n") << 30 << false << true << false;
    QTest::newRow("fresh native") << QByteArray("native Mesa Intel(R) UHD Graphics 620\n") << 1 << true << true << true;
    QTest::newRow("stale native") << QByteArray("native Mesa Intel(R) UHD Graphics 620\n") << 30 << false << true
                                  << false;
    QTest::newRow("garbage") << QByteArray("\x01\x02emulated") << 1 << false << true << false;
    QTest::newRow("none") << QByteArray() << -1 << false << true << false;
}

void TestSoftwareRendering::keptAnswer()
{
    QFETCH(QByteArray, content);
    QFETCH(int, ageHours);
    QFETCH(bool, known);
    QFETCH(bool, openGL);
    QFETCH(bool, shared);
    if (ageHours >= 0) {
        QVERIFY(QDir().mkpath(QFileInfo(answerFile()).path()));
        QVERIFY(LvTest::writeFile(answerFile(), content));
        QFile file(answerFile());
        QVERIFY(file.open(QIODevice::ReadWrite));
        // QFileDevice::setFileTime needs an open file, hence the read-write open.
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageHours * 3600),
                                 QFileDevice::FileModificationTime));
    }
    QCOMPARE(CSoftwareRendering::applyKnownAnswer(), known);
    // Only a fresh emulated answer sets QT_XCB_GL_INTEGRATION to none; every other case leaves it
    // unset.
    QCOMPARE(qgetenv("QT_XCB_GL_INTEGRATION"), openGL ? QByteArray() : QByteArray("none"));
    QCOMPARE(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts), shared);
}

// What the probe found is kept for the next starts and decides them; no
// answer (no OpenGL, or a probe that failed) is not kept. The start that
// asked draws in software meanwhile, so keeping changes nothing of it.
void TestSoftwareRendering::chosenAnswer_data()
{
    QTest::addColumn<QString>("renderer");
    QTest::addColumn<bool>("software");
    QTest::addColumn<QByteArray>("kept");
    QTest::newRow("llvmpipe") << "llvmpipe (LLVM 15.0.6, 256 bits)" << true
                              << QByteArray("emulated llvmpipe (LLVM 15.0.6, 256 bits)\n");
    QTest::newRow("Intel") << "Mesa Intel(R) UHD Graphics 620" << false
                           << QByteArray("native Mesa Intel(R) UHD Graphics 620\n");
    QTest::newRow("none") << QString() << true << QByteArray();
}

void TestSoftwareRendering::chosenAnswer()
{
    QFETCH(QString, renderer);
    QFETCH(bool, software);
    QFETCH(QByteArray, kept);
    // No file exists after init, so applyKnownAnswer must return false before the start draws in
    // software and keeps its probe's answer.
    QVERIFY(!CSoftwareRendering::applyKnownAnswer());
    CSoftwareRendering::drawInSoftware();
    CSoftwareRendering::keep(renderer);
    // An empty renderer keeps no file; otherwise the file holds emulated or native, a space, the
    // name and a newline.
    QCOMPARE(QFile::exists(answerFile()), !kept.isEmpty());
    if (kept.isEmpty())
        return;
    QCOMPARE(LvTest::readFile(answerFile()), kept);
    // The next start.
    init();
    QFile::remove(answerFile());
    QVERIFY(LvTest::writeFile(answerFile(), kept));
    QVERIFY(CSoftwareRendering::applyKnownAnswer());
    // An emulated answer picks the software scene graph with OpenGL off and contexts unshared; a
    // native one keeps OpenGL and shares contexts.
    QCOMPARE(QQuickWindow::sceneGraphBackend() == QLatin1String("software"), software);
    QCOMPARE(qgetenv("QT_XCB_GL_INTEGRATION"), software ? QByteArray("none") : QByteArray());
    QCOMPARE(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts), !software);
}

QTEST_GUILESS_MAIN(TestSoftwareRendering)
#include "test_softwarerendering.moc"
