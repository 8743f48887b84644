#include "cthumbnailworker.h"

#include <QGuiApplication>
#include <QJsonObject>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "cthumbnailmaker.h"
#include "cthumbnailworkerprotocol.h"
#include "cthumbnailworkersandbox.h"
#include "loading/cimageformatplugins.h"

bool CThumbnailWorker::isWorkerCall(int argc, char *argv[])
{
    return argc > 1 && std::strcmp(argv[1], kOption) == 0;
}

int CThumbnailWorker::run(int argc, char *argv[])
{
    const int channel = takeChannel();
    const qint64 memory = argc > 2 ? QByteArray(argv[2]).toLongLong() : 0;
    CThumbnailWorkerSandbox::lowerPriority();
    if (channel < 0 || !CThumbnailWorkerSandbox::limitMemory(memory))
        return 2;
    // Nothing is shown: no connection to a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The usual screen density: a density the file does not state is sent as
    // such and the program puts its own (see the protocol).
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi);
    // Our plug-ins first, before the application object reads anything.
    CImageFormatPlugins::putFirst();
    QGuiApplication app(argc, argv);
    if (!CThumbnailWorkerSandbox::denyNetwork())
        return 2;
    QByteArray request;
    while (readFrame(channel, &request)) {
        if (!CThumbnailWorkerSandbox::allowCpuForOneJob()
            || !writeAll(channel, CThumbnailWorkerProtocol::frame(answer(request))))
            return 2;
    }
    return 0;
}

// The socket the program handed over as standard input and output moves to a
// descriptor of its own: decoders and the toolkit may print to standard
// output, which now goes where standard error goes.
int CThumbnailWorker::takeChannel()
{
    const int channel = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const bool moved =
        channel >= 0 && nothing >= 0 && dup2(nothing, STDIN_FILENO) >= 0 && dup2(STDERR_FILENO, STDOUT_FILENO) >= 0;
    if (nothing >= 0)
        close(nothing);
    return moved ? channel : -1;
}

bool CThumbnailWorker::readFrame(int channel, QByteArray *body)
{
    char header[CThumbnailWorkerProtocol::kHeaderBytes];
    if (!readAll(channel, header, sizeof header))
        return false;
    const qint64 length = CThumbnailWorkerProtocol::bodyLength(header, CThumbnailWorkerProtocol::kMaxRequestBytes);
    if (length < 0)
        return false;
    body->resize(int(length));
    return readAll(channel, body->data(), length);
}

bool CThumbnailWorker::readAll(int channel, char *into, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t got = read(channel, into + done, size_t(size - done));
        if (got == 0 || (got < 0 && errno != EINTR))
            return false;
        done += qMax<ssize_t>(got, 0);
    }
    return true;
}

bool CThumbnailWorker::writeAll(int channel, const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t put = write(channel, bytes.constData() + done, size_t(bytes.size() - done));
        if (put < 0 && errno != EINTR)
            return false;
        done += qMax<ssize_t>(put, 0);
    }
    return true;
}

QByteArray CThumbnailWorker::answer(const QByteArray &request)
{
    CThumbnailWorkerProtocol::Reply reply;
    QString file;
    QString appDataPath;
    if (!CThumbnailWorkerProtocol::parseRequest(request, &file, &appDataPath)) {
        reply.outcome = CThumbnailMaker::Outcome::Failed;
        return CThumbnailWorkerProtocol::reply(reply);
    }
    QJsonObject item{{"imgfile", file}};
    reply.outcome = CThumbnailMaker::decode(item, appDataPath, &reply.picture, &reply.documentPage);
    reply.hasSize = item.contains("w");
    reply.width = item.value("w").toInt();
    reply.height = item.value("h").toInt();
    return CThumbnailWorkerProtocol::reply(reply);
}
