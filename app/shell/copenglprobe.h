#pragma once

#include <QProcess>
#include <QString>
#include <functional>

// Which OpenGL renderer this desktop offers, asked of a child process (this
// program started with kOption): loading the driver and making a context in
// the viewer would keep the driver's libraries and heap (for llvmpipe some
// 50 MB of LLVM) in its memory for its whole life, while the pages then draw
// in software anyway. The child is asked once the window is up, so it takes
// nothing from the first frame; its answer is for the starts after it.
// All calls come from the main thread.
class COpenGLProbe
{
public:
    static constexpr const char *kOption = "--opengl-probe";

    static bool isProbeCall(int argc, char *argv[]);
    // The child: prints the renderer's name (nothing without OpenGL); exit code 0.
    static int run(int argc, char *argv[]);

    COpenGLProbe() = default;
    COpenGLProbe(const COpenGLProbe &) = delete;
    COpenGLProbe &operator=(const COpenGLProbe &) = delete;
    // Ends a child nobody asked (a second start hands over and ends).
    ~COpenGLProbe();

    // Starts the child (this program unless another is named); the
    // application object exists.
    void start(const QString &program = QString());
    // Waits for the child's answer; empty when OpenGL or the child failed.
    QString renderer();
    // Hands the answer over once the started child has ended, without waiting.
    void onAnswer(const std::function<void(const QString &renderer)> &answered);

private:
    QProcess m_process;
};
