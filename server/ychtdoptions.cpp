/*
 * Declares ychtd's command-line options and turns their parsed values into YchtdOptions, checking
 * each one. readYchtdOptions starts from the values already in options, so an option left out
 * keeps its default. Numbers go through readNumber with a range each, times given in seconds are
 * converted to milliseconds, and the accounts and phrases files are loaded. listenerLine formats
 * the address and port a listener really got for a log line.
 */
#include "server/ychtdoptions.h"

#include "core/ansi.h"
#include "server/chatters.h"
#include "server/serverwire.h"

#include <QCommandLineParser>

namespace {

// Leaves *out untouched when the option is absent, so the caller's default survives; otherwise the
// value must parse as an int within min..max inclusive.
bool readNumber(const QCommandLineParser &parser, const QString &option, int min, int max, int *out,
    QString *error)
{
    if (!parser.isSet(option))
        return true;
    bool ok = false;
    // toInt fails on text such as "2.5", "ten" or a number beyond int, and all of these get the
    // same range error as an out-of-range value.
    const int value = parser.value(option).toInt(&ok);
    // "--chat-port 70000" gives "--chat-port takes a whole number from 0 to 65535".
    if (!ok || value < min || value > max) {
        *error = QStringLiteral("--%1 takes a whole number from %2 to %3")
                     .arg(option)
                     .arg(min)
                     .arg(max);
        return false;
    }
    *out = value;
    return true;
}

bool readPort(const QCommandLineParser &parser, const QString &option, quint16 *out, QString *error)
{
    // The current port goes through an int so that an absent option leaves it as it was.
    int port = *out;
    // The range 0 to 65535 makes the narrowing below lossless; 0 is accepted, and the help text
    // gives it the meaning of any free port.
    if (!readNumber(parser, option, 0, 65535, &port, error))
        return false;
    *out = quint16(port);
    return true;
}

} // namespace

// Must be called before the parser processes the arguments, since readYchtdOptions asks it for
// each of these names.
void addYchtdOptions(QCommandLineParser *parser)
{
    parser->setApplicationDescription(QStringLiteral(
        "A local chat server that speaks YCHT, with an HTTP login leg and simulated chatters."));
    parser->addHelpOption();
    // The max-connections help text is built from ServerSettings::defaultMaxConnections at the
    // time this runs, so the figure shown is the one for this process.
    parser->addOptions({
        { QStringLiteral("listen"), QStringLiteral("Address to listen on (default 127.0.0.1)."),
            QStringLiteral("address") },
        { QStringLiteral("login-port"),
            QStringLiteral("Port of the HTTP login leg; 0 picks a free one (default 8080)."),
            QStringLiteral("port") },
        { QStringLiteral("chat-port"),
            QStringLiteral("Port of the YCHT chat leg; 0 picks a free one (default 8002)."),
            QStringLiteral("port") },
        { QStringLiteral("accounts"),
            QStringLiteral("File of user:password lines; a login under a name online then "
                           "takes it over. Without it any user with a non-empty password may log "
                           "in under a name nobody online has."),
            QStringLiteral("file") },
        { QStringLiteral("room-capacity"), QStringLiteral("Users per room (default 50)."),
            QStringLiteral("n") },
        { QStringLiteral("flood"),
            QStringLiteral("Packets per second a client may send, with three seconds' worth "
                           "of slack for what a stall held back; 0 turns flood control off "
                           "(default 20)."),
            QStringLiteral("n") },
        { QStringLiteral("topic"),
            QStringLiteral("Topic of a room; may be given again for other rooms."),
            QStringLiteral("room=text") },
        { QStringLiteral("token-lifetime"),
            QStringLiteral("Seconds a login ticket stays good (default 300)."),
            QStringLiteral("seconds") },
        { QStringLiteral("max-connections"),
            QStringLiteral("Open connections on both ports together; more are closed as soon as "
                           "they are accepted (default: the open-file limit less a sixteenth "
                           "and 16, here %1).")
                .arg(ServerSettings::defaultMaxConnections()),
            QStringLiteral("n") },
        { QStringLiteral("max-per-address"),
            QStringLiteral("Open connections from one address, an IPv6 /64 network counting as "
                           "one (default %1).")
                .arg(ServerSettings::DefaultMaxPerAddress),
            QStringLiteral("n") },
        { QStringLiteral("login-timeout"),
            QStringLiteral("Seconds a connection has for its HTTP login request, or for its "
                           "chat login (default 30)."),
            QStringLiteral("seconds") },
        { QStringLiteral("packet-timeout"),
            QStringLiteral("Seconds a client has to finish a packet it has begun, before and "
                           "after its login; then it is disconnected (default 30)."),
            QStringLiteral("seconds") },
        { QStringLiteral("idle-timeout"),
            QStringLiteral("Seconds a logged-in client may send nothing before it is logged "
                           "off; 0 never logs it off (default 1800)."),
            QStringLiteral("seconds") },
        { QStringLiteral("chatters"), QStringLiteral("Number of simulated chatters (default 0)."),
            QStringLiteral("n") },
        { QStringLiteral("room"),
            QStringLiteral("Room of the simulated chatters (default India:1)."),
            QStringLiteral("room") },
        { QStringLiteral("phrases"), QStringLiteral("File of the chatters' phrases, one per line."),
            QStringLiteral("file") },
        { QStringLiteral("pace-ms"),
            QStringLiteral(
                "Mean milliseconds between two room lines of one chatter (default 15000)."),
            QStringLiteral("ms") },
        { QStringLiteral("reply-ms"),
            QStringLiteral("Milliseconds before a chatter greets or answers (default 1500)."),
            QStringLiteral("ms") },
        { QStringLiteral("max-replies"),
            QStringLiteral("Private messages one chatter sends one user per exchange: "
                           "greeting, answers and questions (default 3). A user who answered "
                           "the last is asked again at the question pace; one who did not hears "
                           "no more until two minutes pass without a private message from it."),
            QStringLiteral("n") },
        { QStringLiteral("pm-pace-ms"),
            QStringLiteral("Mean milliseconds between two questions one chatter asks a member "
                           "of its room by private message; 0 asks none (default 0)."),
            QStringLiteral("ms") },
    });
}

// Stops at the first bad value with its text in *error; settings read before it stay written into
// *options.
bool readYchtdOptions(const QCommandLineParser &parser, YchtdOptions *options, QString *error)
{
    ServerSettings &server = options->server;
    ChatterSettings &chatters = options->chatters;
    // ychtd takes no positional arguments; the first one found is named in the error.
    if (!parser.positionalArguments().isEmpty()) {
        *error = QStringLiteral("unexpected argument %1")
                     .arg(parser.positionalArguments().constFirst());
        return false;
    }
    if (parser.isSet(QStringLiteral("listen"))) {
        QHostAddress address;
        // Only an IP address is accepted; a host name fails setAddress.
        if (!address.setAddress(parser.value(QStringLiteral("listen")))) {
            *error = QStringLiteral("--listen takes an IP address");
            return false;
        }
        server.listenAddress = address;
    }
    // The millisecond settings are turned into seconds so that readNumber can work in the units
    // the options use and leave them unchanged when absent.
    int tokenSeconds = server.tokenLifetimeMs / 1000;
    int loginSeconds = server.loginTimeoutMs / 1000;
    int packetSeconds = server.packetTimeoutMs / 1000;
    int idleSeconds = server.idleTimeoutMs / 1000;
    // The || chain stops at the first failing read, whose error text is already set.
    if (!readPort(parser, QStringLiteral("login-port"), &server.loginPort, error)
        || !readPort(parser, QStringLiteral("chat-port"), &server.chatPort, error)
        || !readNumber(
            parser, QStringLiteral("room-capacity"), 1, 100000, &server.roomCapacity, error)
        || !readNumber(parser, QStringLiteral("flood"), 0, 1000000, &server.floodLimit, error)
        || !readNumber(parser, QStringLiteral("token-lifetime"), 1, 24 * 3600, &tokenSeconds, error)
        || !readNumber(
            parser, QStringLiteral("max-connections"), 1, 1000000, &server.maxConnections, error)
        || !readNumber(
            parser, QStringLiteral("max-per-address"), 1, 1000000, &server.maxPerAddress, error)
        || !readNumber(parser, QStringLiteral("login-timeout"), 1, 3600, &loginSeconds, error)
        || !readNumber(parser, QStringLiteral("packet-timeout"), 1, 3600, &packetSeconds, error)
        || !readNumber(parser, QStringLiteral("idle-timeout"), 0, 24 * 3600, &idleSeconds, error)
        || !readNumber(parser, QStringLiteral("chatters"), 0, 100000, &chatters.count, error)
        || !readNumber(
            parser, QStringLiteral("pace-ms"), 1, 24 * 3600 * 1000, &chatters.paceMs, error)
        || !readNumber(
            parser, QStringLiteral("reply-ms"), 0, 3600 * 1000, &chatters.replyDelayMs, error)
        || !readNumber(
            parser, QStringLiteral("max-replies"), 0, 1000000, &chatters.maxReplies, error)
        || !readNumber(
            parser, QStringLiteral("pm-pace-ms"), 0, 24 * 3600 * 1000, &chatters.pmPaceMs, error))
        return false;
    // The largest allowed value, 24 * 3600 seconds, becomes 86,400,000 ms, which fits in an int.
    server.tokenLifetimeMs = tokenSeconds * 1000;
    server.loginTimeoutMs = loginSeconds * 1000;
    server.packetTimeoutMs = packetSeconds * 1000;
    server.idleTimeoutMs = idleSeconds * 1000;

    // The file is read only when the option is given; otherwise the accounts in the defaults stay.
    if (parser.isSet(QStringLiteral("accounts"))
        && !Accounts::load(parser.value(QStringLiteral("accounts")), &server.accounts, error))
        return false;
    // The option may appear several times, one room each.
    for (const QString &topic : parser.values(QStringLiteral("topic"))) {
        // Only the first '=' splits, so "India:1=a=b" gives room "India:1" and topic "a=b".
        const qsizetype eq = topic.indexOf(QLatin1Char('='));
        // Rejects both a missing '=' (index -1) and an empty room name such as "=hello" (index 0).
        if (eq <= 0) {
            *error = QStringLiteral("--topic takes room=text");
            return false;
        }
        // Both halves are checked in their wire form; an empty topic, as in "India:1=", is
        // allowed.
        const QByteArray text = Ansi::toBytes(topic.mid(eq + 1));
        // The topic goes into a join packet as one field.
        if (!ServerWire::isValidRoomName(Ansi::toBytes(topic.left(eq)))
            || (!text.isEmpty() && !ServerWire::isValidText(text))) {
            *error = QStringLiteral("--topic %1: not a usable room name or topic").arg(topic);
            return false;
        }
        // The room is stored as given, not by its case-folded key.
        server.topics.insert(topic.left(eq), topic.mid(eq + 1));
    }
    if (parser.isSet(QStringLiteral("room")))
        chatters.room = parser.value(QStringLiteral("room"));
    // Checked even without --room, so the default room passes the same test as a given one.
    if (!ServerWire::isValidRoomName(Ansi::toBytes(chatters.room))) {
        *error = QStringLiteral("--room %1: not a usable room name").arg(chatters.room);
        return false;
    }
    // Without --phrases the chatters keep whatever phrases the defaults hold.
    if (parser.isSet(QStringLiteral("phrases"))
        && !SimulatedChatters::loadPhrases(
            parser.value(QStringLiteral("phrases")), &chatters.phrases, error))
        return false;
    return true;
}

QString listenerLine(const QString &leg, const QHostAddress &address, quint16 port)
{
    // An IPv6 address is bracketed so that the colon before the port stays unambiguous: "::1" on
    // port 8002 gives "chat [::1]:8002".
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
        ? QLatin1Char('[') + address.toString() + QLatin1Char(']')
        : address.toString();
    return leg + QLatin1Char(' ') + host + QLatin1Char(':') + QString::number(port);
}
