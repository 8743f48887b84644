#include "cthumbnailworker.h"

#include <QGuiApplication>
#include <QJsonObject>
#include <cstring>

#include "cthumbnailmaker.h"
#include "cthumbnailworkerprotocol.h"
#include "cthumbnailworkersandbox.h"
#include "cworkerchannel.h"
#include "loading/cimageformatplugins.h"

bool CThumbnailWorker::isWorkerCall(int argc, char *argv[])
{
    return argc > 1 && std::strcmp(argv[1], kOption) == 0;
}

int CThumbnailWorker::run(int argc, char *argv[])
{
    const CWorkerChannel channel = CWorkerChannel::takeStandardStreams();
    const qint64 memory = argc > 2 ? QByteArray(argv[2]).toLongLong() : 0;
    CThumbnailWorkerSandbox::lowerPriority();
    if (!channel.isValid() || !CThumbnailWorkerSandbox::limitMemory(memory))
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
    while (channel.readFrame(CThumbnailWorkerProtocol::kHeaderBytes, &CThumbnailWorkerProtocol::bodyLength,
                             CThumbnailWorkerProtocol::kMaxRequestBytes, &request)) {
        if (!CThumbnailWorkerSandbox::allowCpuForOneJob()
            || !channel.writeAll(CThumbnailWorkerProtocol::frame(answer(request))))
            return 2;
    }
    return 0;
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
