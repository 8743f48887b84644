#include "csoftwarerendering.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
constexpr qint64 kAnswerSeconds = 24 * 60 * 60;
const char kEmulated[] = "emulated";
} // namespace

QString CSoftwareRendering::answerFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/lumivue/opengl-renderer";
}

bool CSoftwareRendering::isEmulated(const QString &renderer)
{
    static const QRegularExpression emulated("llvmpipe|softpipe|swrast|software rasterizer",
                                             QRegularExpression::CaseInsensitiveOption);
    return emulated.match(renderer).hasMatch();
}

bool CSoftwareRendering::applyKnownAnswer()
{
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        return false;
    const QFileInfo answer(answerFile());
    QFile file(answer.filePath());
    if (!answer.isFile() || answer.lastModified().secsTo(QDateTime::currentDateTime()) > kAnswerSeconds
        || !file.open(QIODevice::ReadOnly) || !file.readLine(64).startsWith(kEmulated))
        return false;
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    return true;
}

// Without a working OpenGL (virtual machines, remote desktops) the pages also
// draw in software instead of failing to show.
void CSoftwareRendering::probeAndChoose()
{
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        return;
    QString renderer;
    QOpenGLContext probe;
    QOffscreenSurface surface;
    surface.create();
    if (probe.create() && probe.makeCurrent(&surface)) {
        renderer = QString::fromLatin1(reinterpret_cast<const char *>(probe.functions()->glGetString(GL_RENDERER)));
        probe.doneCurrent();
    }
    const bool emulated = isEmulated(renderer);
    if (renderer.isEmpty() || emulated)
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    QDir().mkpath(QFileInfo(answerFile()).path());
    QSaveFile file(answerFile());
    if (file.open(QIODevice::WriteOnly)) {
        file.write((emulated ? QByteArray(kEmulated) : QByteArray("native")) + " " + renderer.toUtf8() + "\n");
        file.commit();
    }
}
