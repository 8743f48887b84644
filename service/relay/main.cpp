// lumivue-relay: carries transfer messages between the PC and the phones of
// an account. Serves until SIGINT or SIGTERM; with --redis, several instances
// share their clients.

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QUuid>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

#include "clocalregistry.h"
#include "credisregistry.h"
#include "crelayoptions.h"
#include "crelayserver.h"

namespace {

int g_stopPipe[2] = {-1, -1};

void onStopSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_stopPipe[1], &byte, 1);
}

// The stop signals only write a byte; the event loop does the stopping.
void stopOnSignals(CRelayServer *server)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_stopPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_stopPipe[0], QSocketNotifier::Read, server);
    QObject::connect(notifier, &QSocketNotifier::activated, server, [server, notifier] {
        notifier->setEnabled(false);
        server->stop();
        // The registry's last removals reach Redis before the end.
        QTimer::singleShot(300, qApp, &QCoreApplication::quit);
    });
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lumivue-relay"));
    CRelayOptions options;
    QString errorText;
    if (!CRelayOptions::parse(QCoreApplication::arguments(), &options, &errorText)) {
        std::fprintf(stderr, "%s\n", qPrintable(errorText));
        return 2;
    }
    if (options.requireToken && options.tokenCheckUrl.isEmpty()) {
        std::fprintf(stderr, "--require-token needs --token-check-url\n");
        return 2;
    }
    CRelayRegistry *registry = nullptr;
    if (options.instanceId.isEmpty())
        options.instanceId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (options.redisHost.isEmpty())
        registry = new CLocalRegistry(&app);
    else
        registry = new CRedisRegistry(options.redisHost, options.redisPort, options.instanceId,
                                      options.registrationSeconds, &app);
    CRelayServer server(options, registry, nullptr);
    if (!server.listen(&errorText)) {
        std::fprintf(stderr, "%s\n", qPrintable(errorText));
        return 1;
    }
    stopOnSignals(&server);
    std::printf("listening on %s:%u instance %s\n", qPrintable(options.host), unsigned(server.port()),
                qPrintable(server.instanceId()));
    std::fflush(stdout);
    return app.exec();
}
