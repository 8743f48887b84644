/*
 * Runs the program as a page worker. run() checks its arguments and sets the core, memory and
 * network limits, then answers framed requests from its standard streams one by one until the
 * stream ends. Before each request, allowCpuForOnePage() moves the processor-time limit so that
 * every page gets the same budget. answer() writes one reply frame, with a page's rows after its
 * head. Any failure exits with 2.
 */
#include "cpageworker.h"

#include <QFile>
#include <QGuiApplication>
#include <cstring>
#include <sys/resource.h>

#include "browsing/cthumbnailworkersandbox.h"
#include "cpageworkerprotocol.h"
#include "cpdfpluginlibrary.h"
#include "cworkerchannel.h"

bool CPageWorker::isWorkerCall(int argc, char *argv[])
{
    return argc > 1 && std::strcmp(argv[1], kOption) == 0;
}

int CPageWorker::run(int argc, char *argv[])
{
    const CWorkerChannel channel = CWorkerChannel::takeStandardStreams();
    // The arguments are the program, the option, the plug-in library, the address-space bytes and
    // the processor seconds.
    if (argc < 5 || !channel.isValid())
        return 2;
    const QString library = QFile::decodeName(argv[2]);
    const qint64 memory = QByteArray(argv[3]).toLongLong();
    const int cpuSeconds = QByteArray(argv[4]).toInt();
    const struct rlimit noCore
    {
        0, 0
    };
    // The limits are set before the application object and the plug-in exist, so everything they
    // allocate falls under them.
    if (setrlimit(RLIMIT_CORE, &noCore) != 0 || cpuSeconds <= 0 || !CThumbnailWorkerSandbox::limitMemory(memory))
        return 2;
    // Nothing is shown: no connection to a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform variable must already be set here, because QGuiApplication reads it while it is
    // constructed.
    QGuiApplication app(argc, argv);
    if (!CThumbnailWorkerSandbox::denyNetwork())
        return 2;
    const CPdfPluginLibrary plugin(library);
    QByteArray request;
    while (channel.readFrame(CPageWorkerProtocol::kHeaderBytes, &CPageWorkerProtocol::bodyLength,
                             CPageWorkerProtocol::kMaxRequestBytes, &request)) {
        if (!allowCpuForOnePage(cpuSeconds) || !answer(channel, plugin, request))
            return 2;
    }
    return 0;
}

// The kernel ends the worker when a page uses more than seconds of processor
// time, even when no program watches.
bool CPageWorker::allowCpuForOnePage(int seconds)
{
    struct rusage usage
    {
    };
    struct rlimit limit
    {
    };
    if (getrusage(RUSAGE_SELF, &usage) != 0 || getrlimit(RLIMIT_CPU, &limit) != 0)
        return false;
    // Whole seconds used, rounded up: the limit counts in seconds.
    limit.rlim_cur = rlim_t(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + 1 + seconds);
    // A soft limit may not exceed a finite hard limit; in that case the worker stops instead of
    // running unbounded.
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_cur > limit.rlim_max)
        return false;
    return setrlimit(RLIMIT_CPU, &limit) == 0;
}

bool CPageWorker::answer(const CWorkerChannel &channel, const CPdfPluginLibrary &library, const QByteArray &body)
{
    using Kind = CPageWorkerProtocol::Kind;
    using State = CPdfPluginLibrary::State;
    CPageWorkerProtocol::Request request;
    // A malformed request ends the worker rather than being answered.
    if (!CPageWorkerProtocol::parseRequest(body, &request))
        return false;
    QImage page;
    QByteArray reply;
    if (library.state() != State::Loaded) {
        // A library that did not load answers every request with the reason, so the caller can
        // tell the two failures apart.
        reply = CPageWorkerProtocol::replyFrame(library.state() == State::NotResolved ? Kind::NotResolved
                                                                                      : Kind::NotLoaded);
    } else if (request.kind == Kind::Count) {
        reply = CPageWorkerProtocol::replyFrame(Kind::Count, library.pageCount(request.document));
    } else {
        page = library.page(request.document, request.index, request.dpi);
        reply = page.isNull() ? CPageWorkerProtocol::replyFrame(Kind::NoPage)
                              : CPageWorkerProtocol::pageHead(page.width(), page.height());
    }
    if (!channel.writeAll(reply))
        return false;
    // The rows as they are, without one more copy of a large page.
    for (int y = 0; y < page.height(); ++y) {
        if (!channel.writeAll(reinterpret_cast<const char *>(page.constScanLine(y)), qint64(page.width()) * 3))
            return false;
    }
    return true;
}
