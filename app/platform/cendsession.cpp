/*
 * Turns SIGTERM, SIGINT and SIGHUP into the Qt signal endRequested. The handler only writes one
 * byte into a socket pair; a QSocketNotifier on the other end wakes the event loop, which reads
 * the byte and emits. Only one instance owns the pair at a time.
 */
#include "cendsession.h"

#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_signalPipe[2] = {-1, -1};

void onUnixSignal(int)
{
    const char byte = 1;
    // write is async-signal-safe, so the handler does nothing else.
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[0], &byte, 1);
}

void installHandler(int signalNumber)
{
    struct sigaction action {};
    action.sa_handler = onUnixSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signalNumber, &action, nullptr);
}

void restoreDefault(int signalNumber)
{
    signal(signalNumber, SIG_DFL);
}
} // namespace

CEndSession::CEndSession(QObject *parent)
    : QObject(parent)
{
    // A second instance finds the pair open and stays inert: no notifier, and its destructor does
    // nothing.
    if (g_signalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    m_notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CEndSession::onSignalArrived);
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP})
        installHandler(signalNumber);
}

CEndSession::~CEndSession()
{
    if (!m_notifier)
        return;
    // Handlers go back to default before the pair closes, so no signal writes into a closed
    // descriptor.
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP})
        restoreDefault(signalNumber);
    delete m_notifier;
    ::close(g_signalPipe[0]);
    ::close(g_signalPipe[1]);
    g_signalPipe[0] = g_signalPipe[1] = -1;
}

void CEndSession::onSignalArrived()
{
    char byte = 0;
    // One byte per activation; bytes still waiting keep the descriptor readable.
    [[maybe_unused]] const ssize_t got = ::read(g_signalPipe[1], &byte, 1);
    emit endRequested();
}
