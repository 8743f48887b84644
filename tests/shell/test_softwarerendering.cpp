#include <QtTest>

#include "lvtestfixture.h"
#include "shell/csoftwarerendering.h"

// The kept answer decides a start before the toolkit loads any OpenGL: only a
// fresh "emulated" answer turns OpenGL off; a missing, stale or other one
// leaves the probe to the start.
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

private:
    QString answerFile() const { return m_env.path("cache/lumivue/opengl-renderer"); }

    LvTestEnvironment m_env;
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

void TestSoftwareRendering::init()
{
    qunsetenv("QT_XCB_GL_INTEGRATION");
    QFile::remove(answerFile());
}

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

void TestSoftwareRendering::keptAnswer_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("ageHours");
    QTest::addColumn<bool>("known");
    QTest::newRow("fresh emulated") << QByteArray("emulated llvmpipe (LLVM 15.0.6, 256 bits)\n") << 1 << true;
    QTest::newRow("stale emulated") << QByteArray("emulated llvmpipe\n") << 30 << false;
    QTest::newRow("native") << QByteArray("native Mesa Intel(R) UHD Graphics 620\n") << 1 << false;
    QTest::newRow("garbage") << QByteArray("\x01\x02emulated") << 1 << false;
    QTest::newRow("none") << QByteArray() << -1 << false;
}

void TestSoftwareRendering::keptAnswer()
{
    QFETCH(QByteArray, content);
    QFETCH(int, ageHours);
    QFETCH(bool, known);
    if (ageHours >= 0) {
        QVERIFY(QDir().mkpath(QFileInfo(answerFile()).path()));
        QVERIFY(LvTest::writeFile(answerFile(), content));
        QFile file(answerFile());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageHours * 3600),
                                 QFileDevice::FileModificationTime));
    }
    QCOMPARE(CSoftwareRendering::applyKnownAnswer(), known);
    QCOMPARE(qgetenv("QT_XCB_GL_INTEGRATION"), known ? QByteArray("none") : QByteArray());
}

QTEST_GUILESS_MAIN(TestSoftwareRendering)
#include "test_softwarerendering.moc"
