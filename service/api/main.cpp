// lumivue-service: the reference service. Serves until SIGINT or SIGTERM, or
// runs one administration command against its database and ends.

#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <thread>

#include "cserviceadmin.h"
#include "cservicecontext.h"
#include "cserviceoptions.h"
#include "cserviceserver.h"

namespace {

// The stop signals are taken by a thread of their own, which may stop the server
// (stopping is not safe inside a signal handler).
sigset_t blockStopSignals()
{
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    return stopSignals;
}

int serve(CServiceContext &context, const sigset_t &stopSignals)
{
    CServiceServer server(context);
    QString errorText;
    if (!server.start(&errorText)) {
        std::fprintf(stderr, "%s\n", qPrintable(errorText));
        return 1;
    }
    if (context.options().publicUrl.isEmpty()) {
        const QString scheme = context.options().useTls() ? QStringLiteral("https") : QStringLiteral("http");
        context.setPublicUrl(QStringLiteral("%1://%2:%3").arg(scheme, context.options().host).arg(server.port()));
    }
    if (context.signer().isLoaded()) {
        context.signer().signTree(context.dataPath(QStringLiteral("package")));
        context.signer().signTree(context.dataPath(QStringLiteral("upgrade")));
    }
    std::thread waiter([&server, stopSignals] {
        int received = 0;
        sigwait(&stopSignals, &received);
        server.stop();
    });
    std::printf("listening on %s\n", qPrintable(context.publicUrl()));
    std::fflush(stdout);
    const bool ran = server.run();
    // Wakes the waiter when the server ended on its own.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    return ran ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    const sigset_t stopSignals = blockStopSignals();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lumivue-service"));
    CServiceOptions options;
    QString errorText;
    if (!parseServiceOptions(QCoreApplication::arguments(), &options, &errorText)) {
        std::fprintf(stderr, "%s\n", qPrintable(errorText));
        return 2;
    }
    CServiceContext context(options);
    if (!context.open(&errorText)) {
        std::fprintf(stderr, "%s\n", qPrintable(errorText));
        return 1;
    }
    if (options.mode != CServiceOptions::Mode::Serve)
        return CServiceAdmin(context).run();
    return serve(context, stopSignals);
}
