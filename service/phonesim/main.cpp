// lumivue-phonesim: a phone of the device transfer on the command line.
//   scan    (--qr TEXT | --qr-png FILE)
//   send    --file F (--qr TEXT | --qr-png FILE | --direct HOST:PORT | --relay HOST:PORT [--url URL | --service BASE])
//           [--account A] [--stay --out DIR [--count N]]
//   receive --relay HOST:PORT --account A --out DIR [--count N] [--exchange-status S] [--listen ADDRESS]
//           [--announce HOST:PORT] [--fetch] [--answer-delay MS]
//   hostile --mode oversize|garbage|slowloris|wrong-account --target HOST:PORT [--account A] [--seconds S]

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QUuid>
#include <cstdio>

#include "cphonehostile.h"
#include "cphoneqr.h"
#include "cphonereceiver.h"
#include "cphonesender.h"
#include "cphoneservice.h"
#include "immessage.h"

namespace {

bool splitAddress(const QString &text, QString *host, quint16 *port)
{
    const int colon = text.lastIndexOf(':');
    bool ok = false;
    const uint value = text.mid(colon + 1).toUInt(&ok);
    *host = text.left(colon);
    *port = quint16(value);
    return colon > 0 && ok && value > 0 && value <= 65535;
}

// The pairing code from --qr or --qr-png, when one was given.
bool readQr(const QCommandLineParser &parser, CPhoneQr *qr)
{
    // When both are given, --qr-png wins over --qr.
    QString text = parser.value("qr");
    if (parser.isSet("qr-png"))
        text = CPhoneQr::decodePng(parser.value("qr-png"));
    return CPhoneQr::parse(text, qr);
}

int send(const QCommandLineParser &parser)
{
    QString host;
    quint16 port = 0;
    QString account = parser.value("account");
    // --stay needs an --out folder that exists or can be made; otherwise it exits with 2 before
    // any connection.
    if (parser.isSet("stay") && (parser.value("out").isEmpty() || !QDir().mkpath(parser.value("out"))))
        return 2;
    if (parser.isSet("relay")) {
        // The relay path needs an explicit --account; no pairing code is read here.
        if (!splitAddress(parser.value("relay"), &host, &port) || account.isEmpty())
            return 2;
        QString url = parser.value("url");
        // --service replaces any --url with the uploaded file's address. That address is printed
        // even when empty, and an empty one exits with 1.
        if (parser.isSet("service")) {
            url = CPhoneService::upload(parser.value("service"), parser.value("file"));
            std::printf("uploaded %s\n", qPrintable(url));
            std::fflush(stdout);
            if (url.isEmpty())
                return 1;
        }
        CPhoneSender sender(account, parser.value("file"));
        if (parser.isSet("stay"))
            sender.receiveBack(parser.value("out"), parser.value("count").toInt());
        return sender.sendThroughRelay(host, port, url);
    }
    // Without --direct or --relay, the address comes from the pairing code. The code's account is
    // used only when --account is empty.
    if (parser.isSet("direct")) {
        if (!splitAddress(parser.value("direct"), &host, &port))
            return 2;
    } else {
        CPhoneQr qr;
        if (!readQr(parser, &qr))
            return 2;
        host = qr.host;
        port = qr.port;
        if (account.isEmpty())
            account = qr.account;
    }
    // With no account from either source, the name "anonymous" is sent.
    CPhoneSender sender(account.isEmpty() ? QStringLiteral("anonymous") : account, parser.value("file"));
    if (parser.isSet("stay"))
        sender.receiveBack(parser.value("out"), parser.value("count").toInt());
    return sender.sendDirect(host, port);
}

int receive(const QCommandLineParser &parser)
{
    CPhoneReceiver::Options options;
    options.account = parser.value("account");
    options.outDir = parser.value("out");
    // Non-numeric text gives 0 from toInt, so a bad --count fails the check below with exit code
    // 2.
    options.count = parser.value("count").toInt();
    options.exchangeStatus = parser.value("exchange-status").toInt();
    options.listenAddress = parser.value("listen");
    options.fetch = parser.isSet("fetch");
    options.answerDelayMs = parser.value("answer-delay").toInt();
    // A malformed --announce ends with 2 before the other checks.
    if (parser.isSet("announce")
        && !splitAddress(parser.value("announce"), &options.announceHost, &options.announcePort))
        return 2;
    // Missing input exits with 2. A failure to listen or to reach the relay exits with 1.
    if (options.account.isEmpty() || options.outDir.isEmpty() || options.count < 1
        || !splitAddress(parser.value("relay"), &options.relayHost, &options.relayPort))
        return 2;
    CPhoneReceiver receiver(options);
    if (!receiver.start())
        return 1;
    // The event loop runs until the receiver's finished calls exit(0).
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Each run gets its own uid: "PHONESIM-" plus the first 8 characters of a random UUID, used as
    // the local uid in answers.
    IMMessage::setLocalUid("PHONESIM-" + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8));
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addPositionalArgument("command", "scan, send, receive or hostile");
    // Options given a fourth value have that as their default, and value() returns it when the
    // option is absent.
    parser.addOptions({{"qr", "The pairing code's text.", "text"},
                       {"qr-png", "A picture of the pairing code.", "file"},
                       {"file", "The file to send.", "file"},
                       {"direct", "The PC's address for a direct connection.", "host:port"},
                       {"relay", "The relay's address.", "host:port"},
                       {"url", "Offer the file through the relay as this download address.", "url"},
                       {"service", "Upload the file to this service and offer its address.", "base-url"},
                       {"fetch", "Download offered files from their address."},
                       {"announce", "Answer an exchange with this address instead of its own.", "host:port"},
                       {"stay", "After a direct send, take the files the PC sends back on that connection."},
                       {"answer-delay", "Wait this long before answering an exchange.", "ms", "0"},
                       {"account", "The account name.", "name"},
                       {"out", "Folder for received files.", "dir"},
                       {"count", "Files to receive before ending.", "n", "1"},
                       {"exchange-status", "Status to answer an exchange with.", "status", "200"},
                       {"listen", "Address to take direct connections on.", "address", "127.0.0.1"},
                       {"mode", "What to break.", "mode"},
                       {"target", "Whom to break it on.", "host:port"},
                       {"seconds", "How long to wait for the peer to react.", "s", "10"}});
    parser.process(app);
    // With no positional argument the command is empty and falls through to the help.
    const QString command = parser.positionalArguments().value(0);
    if (command == QLatin1String("scan")) {
        CPhoneQr qr;
        if (!readQr(parser, &qr))
            return 1;
        // An unreadable or incomplete pairing code makes scan exit with 1.
        std::printf("host=%s port=%u account=%s\n", qPrintable(qr.host), unsigned(qr.port), qPrintable(qr.account));
        return 0;
    }
    if (command == QLatin1String("send"))
        return send(parser);
    if (command == QLatin1String("receive"))
        return receive(parser);
    if (command == QLatin1String("hostile")) {
        QString host;
        quint16 port = 0;
        if (!splitAddress(parser.value("target"), &host, &port))
            return 2;
        return CPhoneHostile(host, port, parser.value("account"), parser.value("seconds").toInt())
            .run(parser.value("mode"));
    }
    // showHelp prints the help and ends the process with code 2, so control never reaches the end
    // of main.
    parser.showHelp(2);
}
