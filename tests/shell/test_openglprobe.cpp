#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QtTest>

#include "lvtestfixture.h"
#include "shell/copenglprobe.h"

// The program's child answers with the renderer this process would find on
// the same display itself, waited for or handed over when the child ends; a
// child that fails or never starts gives no answer.
class TestOpenGLProbe : public QObject
{
    Q_OBJECT

private slots:
    void answersLikeTheProcess();
    void failedChild_data();
    void failedChild();
};

namespace {
QString rendererHere()
{
    QOpenGLContext context;
    QOffscreenSurface surface;
    surface.create();
    if (!context.create() || !context.makeCurrent(&surface))
        return {};
    const auto *name = context.functions()->glGetString(GL_RENDERER);
    const QString renderer = name ? QString::fromUtf8(reinterpret_cast<const char *>(name)) : QString();
    context.doneCurrent();
    return renderer;
}
} // namespace

void TestOpenGLProbe::answersLikeTheProcess()
{
    const QString program = LvTest::programDir() + "/lumivue";
    QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
    COpenGLProbe probe;
    probe.start(program);
    QCOMPARE(probe.renderer(), rendererHere().trimmed());

    // Asked later by a start that turned OpenGL off for its own windows.
    const QString expected = rendererHere().trimmed();
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    COpenGLProbe later;
    QStringList answers;
    later.onAnswer([&answers](const QString &renderer) { answers.append(renderer); });
    later.start(program);
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, 10000);
    qunsetenv("QT_XCB_GL_INTEGRATION");
    QCOMPARE(answers.first(), expected);
}

void TestOpenGLProbe::failedChild_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("exits with an error") << "/bin/false";
    QTest::newRow("missing") << "/nonexistent/lumivue";
}

void TestOpenGLProbe::failedChild()
{
    QFETCH(QString, program);
    COpenGLProbe probe;
    probe.start(program);
    QCOMPARE(probe.renderer(), QString());

    COpenGLProbe later;
    QStringList answers;
    later.onAnswer([&answers](const QString &renderer) { answers.append(renderer); });
    later.start(program);
    QTRY_COMPARE(answers, QStringList{QString()});
}

QTEST_MAIN(TestOpenGLProbe)
#include "test_openglprobe.moc"
