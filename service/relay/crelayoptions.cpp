/*
 * Fills CRelayOptions from the command line: QCommandLineParser declares the options, text options
 * are copied as given, --redis is split into host and port, and numeric options go through readInt
 * with a range each. The first mistake returns false with its text; fields assigned before it stay
 * changed.
 */
#include "crelayoptions.h"

#include <QCommandLineParser>

namespace {

// An absent option is success and leaves *value as it was; a present one must be a whole int from
// low to high inclusive.
bool readInt(const QCommandLineParser &parser, const QString &name, int low, int high, int *value, QString *errorText)
{
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    const int v = parser.value(name).toInt(&ok);
    if (!ok || v < low || v > high) {
        *errorText = QStringLiteral("--%1 must be a number from %2 to %3").arg(name).arg(low).arg(high);
        return false;
    }
    *value = v;
    return true;
}

} // namespace

bool CRelayOptions::parse(const QStringList &arguments, CRelayOptions *options, QString *errorText)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Relay between the PC and the phones of an account."));
    parser.addHelpOption();
    parser.addOptions({
        {"host", "Address to listen on.", "address", options->host},
        {"port", "TCP port (0: any, printed).", "port", "0"},
        {"instance-id", "Name of this instance among several.", "id"},
        {"redis", "Share registrations with other instances through Redis at host:port.", "host:port"},
        {"token-check-url", "The service's user-information address that checks a register token.", "url"},
        {"require-token", "Refuse registrations without a token."},
        {"idle-seconds", "Close a connection silent this long.", "seconds"},
        {"max-connections", "Connections at once.", "count"},
        {"max-per-address", "Connections at once from one address.", "count"},
        {"max-message-bytes", "Longest message.", "bytes"},
        {"registration-seconds", "How long a registration lasts unless renewed.", "seconds"},
    });
    if (!parser.parse(arguments)) {
        *errorText = parser.errorText();
        return false;
    }
    // Help and stray positional arguments both give false, with the help text as errorText.
    if (parser.isSet("help") || !parser.positionalArguments().isEmpty()) {
        *errorText = parser.helpText();
        return false;
    }
    options->host = parser.value("host");
    options->instanceId = parser.value("instance-id");
    options->tokenCheckUrl = parser.value("token-check-url");
    options->requireToken = parser.isSet("require-token");
    if (parser.isSet("redis")) {
        const QString value = parser.value("redis");
        const int colon = value.lastIndexOf(':');
        bool ok = colon > 0;
        options->redisHost = value.left(colon);
        options->redisPort = value.mid(colon + 1).toInt(&ok);
        if (!ok || options->redisPort < 1 || options->redisPort > 65535) {
            *errorText = QStringLiteral("--redis needs host:port");
            return false;
        }
    }
    // Checked in this order, stopping at the first failure: --max-message-bytes 512 fails as below
    // 1024 even when the later options are fine.
    return readInt(parser, "port", 0, 65535, &options->port, errorText)
        && readInt(parser, "idle-seconds", 1, 86400, &options->idleSeconds, errorText)
        && readInt(parser, "max-connections", 1, 1000000, &options->maxConnections, errorText)
        && readInt(parser, "max-per-address", 1, 1000000, &options->maxPerAddress, errorText)
        && readInt(parser, "max-message-bytes", 1024, 16 * 1024 * 1024, &options->maxPayload, errorText)
        && readInt(parser, "registration-seconds", 5, 86400, &options->registrationSeconds, errorText);
}
