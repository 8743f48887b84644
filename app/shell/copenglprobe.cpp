#include "copenglprobe.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <cstdio>
#include <cstring>

namespace {
// A driver that takes longer hangs; the pages then draw in software.
constexpr int kWaitMs = 10000;
} // namespace

bool COpenGLProbe::isProbeCall(int argc, char *argv[])
{
    return argc > 1 && std::strcmp(argv[1], kOption) == 0;
}

int COpenGLProbe::run(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QOpenGLContext context;
    QOffscreenSurface surface;
    surface.create();
    if (context.create() && context.makeCurrent(&surface)) {
        if (const GLubyte *name = context.functions()->glGetString(GL_RENDERER))
            std::fputs(reinterpret_cast<const char *>(name), stdout);
        context.doneCurrent();
    }
    return 0;
}

COpenGLProbe::~COpenGLProbe()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

void COpenGLProbe::start(const QString &program)
{
    // The driver's complaints are no part of the answer.
    m_process.setStandardErrorFile(QProcess::nullDevice());
    // This start may have turned OpenGL off for its own windows (see
    // CSoftwareRendering); the child asks the desktop.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_XCB_GL_INTEGRATION"));
    m_process.setProcessEnvironment(environment);
    m_process.start(program.isEmpty() ? QCoreApplication::applicationFilePath() : program,
                    {QString::fromLatin1(kOption)}, QIODevice::ReadOnly);
}

void COpenGLProbe::onAnswer(const std::function<void(const QString &)> &answered)
{
    QObject::connect(&m_process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &m_process,
                     [this, answered] { answered(renderer()); });
    QObject::connect(&m_process, &QProcess::errorOccurred, &m_process, [answered](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            answered(QString());
    });
}

QString COpenGLProbe::renderer()
{
    // Waiting on a child that has ended already fails: no wait then.
    const bool ended = m_process.state() == QProcess::NotRunning || m_process.waitForFinished(kWaitMs);
    if (!ended || m_process.exitStatus() != QProcess::NormalExit || m_process.exitCode() != 0)
        return {};
    return QString::fromUtf8(m_process.readAllStandardOutput()).trimmed();
}
