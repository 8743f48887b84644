#include "csoftwarerendering.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
constexpr qint64 kAnswerSeconds = 24 * 60 * 60;
const char kEmulated[] = "emulated";
const char kNative[] = "native";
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
    // Sharing makes the application object create an OpenGL context at once.
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND")) {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        return true;
    }
    const QFileInfo answer(answerFile());
    QFile file(answer.filePath());
    if (!answer.isFile() || answer.lastModified().secsTo(QDateTime::currentDateTime()) > kAnswerSeconds
        || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = file.readLine(64);
    if (line.startsWith(kNative)) {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        return true;
    }
    if (!line.startsWith(kEmulated))
        return false;
    drawInSoftware();
    return true;
}

// The window system reads the variable when the first window is made: before
// that, its windows then ask for no OpenGL visual, which would load the driver.
void CSoftwareRendering::drawInSoftware()
{
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
}

// Without a working OpenGL (virtual machines, remote desktops) nothing is
// kept: a probe that failed by chance must not decide the next start, which
// asks again and draws in software meanwhile.
void CSoftwareRendering::keep(const QString &renderer)
{
    if (renderer.isEmpty())
        return;
    QDir().mkpath(QFileInfo(answerFile()).path());
    QSaveFile file(answerFile());
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QByteArray(isEmulated(renderer) ? kEmulated : kNative) + " " + renderer.toUtf8() + "\n");
        file.commit();
    }
}
