/*
 * Defines the service's command line: general server options, plus a table of administration
 * commands that are each an option selecting a mode and needing a fixed count of positional
 * arguments. parseServiceOptions parses the arguments, reads bounded numbers, and copies texts
 * only when they are given, so CServiceOptions keeps its defaults otherwise. It then checks that
 * --cert and --key come as a pair. Last, readMode picks at most one administration command and
 * collects its arguments.
 */
#include "cserviceoptions.h"

#include <QCommandLineParser>

namespace {

// One administration command: its option name, the value name of its option (empty for a flag
// without a value), the help text, the mode it selects, and how many positional arguments it
// requires.
struct AdminCommand
{
    const char *name;
    const char *valueNames;
    const char *help;
    CServiceOptions::Mode mode;
    int arguments;
};

// This one table drives both registration in addOptions and detection in readMode, so a new row
// adds the option and its mode together.
const AdminCommand kAdminCommands[] = {
    {"add-user", "account", "Create or update an account; the password is the first positional argument.",
     CServiceOptions::Mode::AddUser, 1},
    {"post-message", "title", "Post an inbox message; the text is the first positional argument.",
     CServiceOptions::Mode::PostMessage, 1},
    {"set-param", "group", "Set a parameter: positional NAME INSTRUCT VALUE.", CServiceOptions::Mode::SetParam, 3},
    {"publish-upgrade", "file", "Offer a package; positional VERSION (four parts).",
     CServiceOptions::Mode::PublishUpgrade, 1},
    {"expire-tokens", "account", "End every token of an account now.", CServiceOptions::Mode::ExpireTokens, 0},
    {"dump-requests", "", "Print the recorded request shapes as JSON lines.", CServiceOptions::Mode::DumpRequests, 0},
};

void addOptions(QCommandLineParser &parser)
{
    parser.addHelpOption();
    parser.addOptions({
        {"host", "Address to listen on (default 127.0.0.1).", "address"},
        {"port", "Port to listen on; 0 picks a free one and prints it.", "port"},
        {"db", "SQLite database file, created with its schema on first start.", "file"},
        {"data", "Data folder: package/, upgrade/, uploads/, results/, feedback/.", "folder"},
        {"public-url", "Address clients are given for files (default from host and port).", "url"},
        {"cert", "TLS certificate chain (PEM); serves HTTPS when given.", "file"},
        {"key", "TLS private key (PEM).", "file"},
        {"signing-key", "Ed25519 private key (PEM) that signs packages.", "file"},
        {"max-body", "Largest request body in bytes.", "bytes"},
        {"token-lifetime", "Seconds a login token stays valid.", "seconds"},
        {"record-requests", "Record each request's shape (no secrets) for tests."},
        {"nick", "Nick name for --add-user.", "name"},
        {"avatar", "Picture address for --add-user (the user's headimgurl).", "url"},
        {"to", "Receiver account for --post-message (default: everyone).", "account"},
        {"os", "Operating-system type for --publish-upgrade (default win64).", "type"},
        {"notes", "Release notes for --publish-upgrade.", "text"},
        {"readme", "Readme text for --publish-upgrade.", "text"},
        {"systype", "System type for --set-param (default 5).", "type"},
    });
    for (const AdminCommand &command : kAdminCommands) {
        // An empty value name registers a plain flag, as with dump-requests.
        if (*command.valueNames)
            parser.addOption({command.name, command.help, command.valueNames});
        else
            parser.addOption({command.name, command.help});
    }
}

bool readNumber(const QCommandLineParser &parser, const char *name, qint64 min, qint64 max, qint64 *value,
                QString *errorText)
{
    // An absent option leaves *value untouched, so the caller's default stands.
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    // Text such as "80x" or an empty value fails conversion; the error then names the range, e.g.
    // "--port wants a number from 0 to 65535".
    const qint64 number = parser.value(name).toLongLong(&ok);
    if (!ok || number < min || number > max) {
        *errorText = QStringLiteral("--%1 wants a number from %2 to %3").arg(name).arg(min).arg(max);
        return false;
    }
    *value = number;
    return true;
}

bool readMode(const QCommandLineParser &parser, CServiceOptions *options, QString *errorText)
{
    // Counts the commands given; a wrong positional count returns at once, before the
    // more-than-one test below is reached.
    int chosen = 0;
    for (const AdminCommand &command : kAdminCommands) {
        if (!parser.isSet(command.name))
            continue;
        ++chosen;
        options->mode = command.mode;
        // The option's value goes first and the positionals follow: "--set-param g N I V" gives
        // ["g", "N", "I", "V"], and "--add-user alice pw" gives ["alice", "pw"].
        if (*command.valueNames)
            options->adminArguments << parser.value(command.name);
        options->adminArguments << parser.positionalArguments();
        // The positional list belongs to the whole command line, so it must match this one
        // command's count exactly; expire-tokens with any positional fails.
        if (parser.positionalArguments().size() != command.arguments) {
            *errorText =
                QStringLiteral("--%1 takes %2 positional argument(s)").arg(command.name).arg(command.arguments);
            return false;
        }
    }
    if (chosen > 1) {
        *errorText = QStringLiteral("one administration command at a time");
        return false;
    }
    // In serve mode no positional argument is accepted.
    if (chosen == 0 && !parser.positionalArguments().isEmpty()) {
        *errorText = QStringLiteral("unexpected argument: ") + parser.positionalArguments().first();
        return false;
    }
    return true;
}

} // namespace

bool parseServiceOptions(const QStringList &arguments, CServiceOptions *options, QString *errorText)
{
    QCommandLineParser parser;
    // parse() is used instead of process(), so errors and help come back through errorText and the
    // program is not ended here.
    parser.setApplicationDescription("lumivue reference service");
    addOptions(parser);
    if (!parser.parse(arguments)) {
        *errorText = parser.errorText();
        return false;
    }
    // Help is returned as a false result with the help text, which leaves it to the caller to
    // print it and stop.
    if (parser.isSet("help")) {
        *errorText = parser.helpText();
        return false;
    }
    // readNumber writes a qint64, so the port is read into a copy; the 0 to 65535 bound makes the
    // later narrowing to int exact.
    qint64 port = options->port;
    // Body limits run from 1024 bytes to 2^34 bytes (16 GiB), and token lifetimes from 1 second to
    // 2^31 seconds.
    if (!readNumber(parser, "port", 0, 65535, &port, errorText)
        || !readNumber(parser, "max-body", 1024, qint64(1) << 34, &options->maxBodyBytes, errorText)
        || !readNumber(parser, "token-lifetime", 1, qint64(1) << 31, &options->tokenLifetimeSeconds, errorText))
        return false;
    options->port = int(port);
    // Overwrites a field only when its option is set, keeping the struct's default otherwise.
    const auto text = [&parser](const char *name, QString *value) {
        if (parser.isSet(name))
            *value = parser.value(name);
    };
    text("host", &options->host);
    text("db", &options->databasePath);
    text("data", &options->dataDir);
    text("public-url", &options->publicUrl);
    text("cert", &options->certFile);
    text("key", &options->keyFile);
    text("signing-key", &options->signingKeyFile);
    text("nick", &options->nickName);
    text("avatar", &options->avatarUrl);
    text("to", &options->account);
    text("os", &options->osType);
    text("notes", &options->releaseNotes);
    text("readme", &options->readme);
    text("systype", &options->systype);
    options->recordRequests = parser.isSet("record-requests");
    // Exactly one of the two being set is an error; both set means TLS, and neither means plain
    // HTTP.
    if (options->certFile.isEmpty() != options->keyFile.isEmpty()) {
        *errorText = QStringLiteral("--cert and --key go together");
        return false;
    }
    // The mode is read last, so every other option has already been validated when an
    // administration command is accepted.
    return readMode(parser, options, errorText);
}
