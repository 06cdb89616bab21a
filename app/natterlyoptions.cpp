/*
 * Turns the command line into NatterlyOptions and decides whether the program runs without a
 * window. Parser holds every option definition, so the parse and the help text share the same
 * names and descriptions. parse checks the values one after another and stops at the first bad
 * one, leaving its message in error and returning the options filled so far. The password is read
 * only when asked for, from a file or the environment. headlessWanted combines a password-free
 * parse with the named platform and the display variables.
 */
#include "app/natterlyoptions.h"

#include "bot/botcontroller.h"
#include "bot/sendqueue.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QHostAddress>

namespace {

// Where the password comes from when no password file is named.
const QString PasswordVariable = QStringLiteral("YCHT_PASSWORD");

struct ModeName
{
    const char *name;
    BotController::Mode mode;
};

// Mode names are matched case-insensitively; a mode still 0 after the lookup means the name
// matched no row.
constexpr ModeName ModeNames[] = {
    { "conversation", BotController::ConversationMode },
    { "roompost", BotController::RoomPostMode },
    { "autoim", BotController::AutoIMMode },
};

QCommandLineOption valueOption(const char *name, const QString &description, const char *valueName)
{
    return QCommandLineOption(
        QString::fromLatin1(name), description, QString::fromLatin1(valueName));
}

// The description is taken as Latin-1, like the name and the value name.
QCommandLineOption valueOption(const char *name, const char *description, const char *valueName)
{
    return valueOption(name, QString::fromLatin1(description), valueName);
}

// The login or the chat server: HOST[:PORT], by default builtIn.
QCommandLineOption serverOption(const char *name, const char *server, const QString &builtIn)
{
    // For example, serverOption("login-server", "Login", X) describes itself as "Login server,
    // HOST[:PORT]. Default: X."
    return valueOption(name,
        QStringLiteral("%1 server, HOST[:PORT]. Default: %2.").arg(QLatin1String(server), builtIn),
        "host[:port]");
}

// A count; description ends with its default, builtIn, in place of %1.
QCommandLineOption countOption(const char *name, const char *description, int builtIn)
{
    // The built-in default is filled into the description once, when the option is made; every
    // count takes a value named "n".
    return valueOption(name, QString::fromLatin1(description).arg(builtIn), "n");
}

QCommandLineOption flagOption(const char *name, const char *description)
{
    // No value name, so the option is a flag that isSet reports.
    return QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(description));
}

// The parser with every option; the names stay in one place.
struct Parser
{
    QCommandLineParser parser;
    // Help and version are plain options, so isSet reports them and main prints the text itself.
    QCommandLineOption help { QStringList { QStringLiteral("h"), QStringLiteral("help") },
        QStringLiteral("Displays help on commandline options.") };
    QCommandLineOption version { QStringList { QStringLiteral("v"), QStringLiteral("version") },
        QStringLiteral("Displays version information.") };
    QCommandLineOption dataDir = valueOption("data-dir",
        "Folder of the training file (Data.xml), UnAns.dat, discussion.rtf and the transcript. "
        "Default: the program's folder where it can write there, else (and always for an "
        "installed program) the per-user data folder, ~/.local/share/Natterly2.",
        "dir");
    QCommandLineOption loginServer
        = serverOption("login-server", "Login", BotController::BuiltInLoginServer);
    QCommandLineOption chatServer
        = serverOption("chat-server", "Chat", BotController::BuiltInChatServer);
    QCommandLineOption user = valueOption("user",
        "Log in at once as this user. The password comes from the environment variable "
        "YCHT_PASSWORD or from --password-file, never from the command line.",
        "id");
    QCommandLineOption passwordFile = valueOption(
        "password-file", "Read the password from the first line of this file.", "file");
    QCommandLineOption room = valueOption("room",
        QStringLiteral("Room to join after the login. Default: the first of the "
                       "rooms to cycle in the settings, else %1.")
            .arg(BotController::BuiltInRoom),
        "room");
    QCommandLineOption mode = valueOption("mode",
        "Start in this mode: conversation, roompost or autoim. Default: as the settings say "
        "(Start in Room Post Mode).",
        "mode");
    QCommandLineOption headless = flagOption("headless",
        "No window: print the status line, title changes and chat log lines on standard output "
        "(also without a display, unless QT_QPA_PLATFORM or -platform names a platform). SIGINT "
        "or SIGTERM logs off and ends the program.");
    QCommandLineOption reconnect = flagOption(
        "reconnect", "Log in again after the connection is lost. Default: as the settings say.");
    QCommandLineOption sendRate = countOption("send-rate",
        "Packets sent a second at most (0: no limit). Default: SendRate in the settings file, "
        "else %1.",
        SendQueue::DefaultRate);
    QCommandLineOption sendBurst = countOption("send-burst",
        "Packets that may go at once before the rate holds them back. Default: SendBurst in the "
        "settings file, else %1.",
        SendQueue::DefaultBurst);
    QCommandLineOption pmLimit = countOption("pm-limit",
        "Private messages from one user answered a minute at most (0: no limit). Default: "
        "PMLimit in the settings file, else %1.",
        SendQueue::DefaultPMLimit);

    // The option members are built in declaration order before this body runs, so addOptions sees
    // them all.
    Parser()
    {
        parser.setApplicationDescription(QStringLiteral(
            "Natterly 2.00, a chat-room bot. With --headless, or without a display when no "
            "platform is named, it runs without a window and reports on standard output."));
        parser.addOptions({ help, version, dataDir, loginServer, chatServer, user, passwordFile,
            room, mode, headless, reconnect, sendRate, sendBurst, pmLimit });
    }
};

// A count: a whole number from 0 up, written plainly.
bool readCount(const QCommandLineParser &parser, const QCommandLineOption &option,
    std::optional<int> *out, QString *error)
{
    // An unset option leaves out as it was, so an empty optional means the default applies.
    if (!parser.isSet(option))
        return true;
    const QString text = parser.value(option);
    bool ok = false;
    const int value = text.toInt(&ok);
    // toInt alone would accept " 5" and "+5"; these checks reject them, and negative or
    // out-of-range values, so only digits such as "0" or "40" pass.
    if (!ok || value < 0 || text.trimmed() != text || text.startsWith(QLatin1Char('+'))) {
        *error = QStringLiteral("--%1 needs a whole number from 0 up, not '%2'")
                     .arg(option.names().constFirst(), text);
        return false;
    }
    *out = value;
    return true;
}

bool readServer(const QCommandLineParser &parser, const QCommandLineOption &option, QString *out,
    QString *error)
{
    if (!parser.isSet(option))
        return true;
    const QString value = parser.value(option);
    // An empty result means the value is well formed.
    const QString wrong = hostPortError(value);
    if (!wrong.isEmpty()) {
        *error = QStringLiteral("--%1 '%2': %3").arg(option.names().constFirst(), value, wrong);
        return false;
    }
    *out = value;
    return true;
}

// Bytes in the password's line, not counting its line end.
constexpr qsizetype PasswordFileLineLimit = 1024;

bool readPasswordFile(const QString &fileName, QString *password, QString *error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the password file %1: %2")
                     .arg(QDir::toNativeSeparators(fileName), file.errorString());
        return false;
    }
    // The first line and its line end, never more: the file may be endless (/dev/zero).
    const QByteArray head = file.read(PasswordFileLineLimit + 2);
    // read can return data and still have failed, so the error is checked after it.
    if (file.error() != QFileDevice::NoError) {
        *error = QStringLiteral("cannot read the password file %1: %2")
                     .arg(QDir::toNativeSeparators(fileName), file.errorString());
        return false;
    }
    const qsizetype end = head.indexOf('\n');
    // Without a line break, all that was read counts as the line; an empty file gives an empty
    // password, which --user later rejects.
    QByteArray line = end < 0 ? head : head.left(end);
    if (line.endsWith('\r'))
        line.chop(1);
    // A 1024-byte line followed by "\r\n" passes, since the '\r' is chopped first; 1026 bytes with
    // no break fail here.
    if (line.size() > PasswordFileLineLimit) {
        *error = QStringLiteral("the password file %1: its first line is longer than %2 bytes")
                     .arg(QDir::toNativeSeparators(fileName))
                     .arg(PasswordFileLineLimit);
        return false;
    }
    *password = QString::fromUtf8(line);
    return true;
}

// Only one to five ASCII digits, then 1 to 65535: "0", "65536", "+80" and " 80" fail, while
// "00080" reads as 80.
bool validPort(QStringView text)
{
    if (text.isEmpty() || text.size() > 5)
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    const int port = text.toInt();
    return port >= 1 && port <= 65535;
}

// Any other character passes; ':' never reaches here, because the caller cuts the host off at its
// one colon.
bool validHost(QStringView host)
{
    if (host.isEmpty())
        return false;
    for (const QChar c : host) {
        if (c.isSpace() || c.category() == QChar::Other_Control || c == QLatin1Char('/')
            || c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char('@'))
            return false;
    }
    return true;
}

} // namespace

// Accepts three forms: "[IPv6]" with an optional ":port", a bare IPv6 address (two or more colons,
// never a port), and host[:port]. For example, "[::1]:5100" and "::1" pass, while "a:b:c" is not a
// host.
QString hostPortError(const QString &server)
{
    if (server.isEmpty())
        return QStringLiteral("no host");
    if (server.startsWith(QLatin1Char('['))) {
        const qsizetype close = server.indexOf(QLatin1Char(']'));
        if (close < 0)
            return QStringLiteral("no ']' after the IPv6 address");
        // The text between the brackets; "[]" gives an empty address, which fails the IPv6 test.
        const QString address = server.mid(1, close - 1);
        if (QHostAddress(address).protocol() != QAbstractSocket::IPv6Protocol)
            return QStringLiteral("not an IPv6 address in the brackets");
        const QStringView rest = QStringView(server).mid(close + 1);
        if (rest.isEmpty())
            return QString();
        // Anything after ']' must be ':' and a valid port, so "[::1]x" and "[::1]:" fail.
        if (!rest.startsWith(QLatin1Char(':')) || !validPort(rest.mid(1)))
            return QStringLiteral("bad port (1 to 65535)");
        return QString();
    }
    const qsizetype colons = server.count(QLatin1Char(':'));
    if (colons > 1) {
        // A bare IPv6 address; a port after one needs the brackets.
        if (QHostAddress(server).protocol() != QAbstractSocket::IPv6Protocol)
            return QStringLiteral("not a host (an IPv6 address with a port goes in brackets)");
        return QString();
    }
    const QStringView text(server);
    const qsizetype colon = server.indexOf(QLatin1Char(':'));
    const QStringView host = colon < 0 ? text : text.left(colon);
    if (!validHost(host))
        return QStringLiteral("not a host");
    // "chat:" fails here, since the port after its colon is empty.
    if (colon >= 0 && !validPort(text.mid(colon + 1)))
        return QStringLiteral("bad port (1 to 65535)");
    return QString();
}

namespace {

// readPassword false leaves the password file alone: it may be a pipe that can be read once.
NatterlyOptions parse(const QStringList &arguments, QString *error,
    const QProcessEnvironment &environment, bool readPassword)
{
    NatterlyOptions options;
    // Cleared first, so an empty error on return means every check passed.
    error->clear();
    Parser p;
    QCommandLineParser &parser = p.parser;
    // Fails on unknown options and on options missing their values.
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return options;
    }
    const QStringList stray = parser.positionalArguments();
    // The program takes no positional arguments, so the first stray one is an error.
    if (!stray.isEmpty()) {
        *error = QStringLiteral("unexpected argument '%1'").arg(stray.constFirst());
        return options;
    }
    options.helpWanted = parser.isSet(p.help);
    options.versionWanted = parser.isSet(p.version);
    options.headless = parser.isSet(p.headless);
    options.reconnect = parser.isSet(p.reconnect);

    if (parser.isSet(p.dataDir)) {
        const QString folder = parser.value(p.dataDir);
        if (folder.isEmpty()) {
            *error = QStringLiteral("--data-dir needs a folder");
            return options;
        }
        // Made absolute against the current folder at parse time.
        options.dataDir = QDir(folder).absolutePath();
    }
    if (!readServer(parser, p.loginServer, &options.loginServer, error)
        || !readServer(parser, p.chatServer, &options.chatServer, error))
        return options;

    if (parser.isSet(p.room)) {
        options.room = parser.value(p.room);
        // A whitespace-only name is rejected, but the name is stored untrimmed.
        if (options.room.trimmed().isEmpty()) {
            *error = QStringLiteral("--room needs a room name");
            return options;
        }
    }
    if (parser.isSet(p.mode)) {
        const QString name = parser.value(p.mode);
        // No break is needed: the names differ, so at most one row matches.
        for (const ModeName &row : ModeNames) {
            if (name.compare(QLatin1String(row.name), Qt::CaseInsensitive) == 0)
                options.mode = row.mode;
        }
        if (options.mode == 0) {
            *error = QStringLiteral("--mode '%1': not a mode (conversation, roompost or autoim)")
                         .arg(name);
            return options;
        }
    }
    if (!readCount(parser, p.sendRate, &options.sendRate, error)
        || !readCount(parser, p.sendBurst, &options.sendBurst, error)
        || !readCount(parser, p.pmLimit, &options.pmLimit, error))
        return options;

    if (!readPassword)
        return options;
    // A named password file wins; the environment is not looked at then.
    if (parser.isSet(p.passwordFile)) {
        if (!readPasswordFile(parser.value(p.passwordFile), &options.password, error))
            return options;
    } else {
        options.password = environment.value(PasswordVariable);
    }
    if (parser.isSet(p.user)) {
        options.user = parser.value(p.user);
        if (options.user.trimmed().isEmpty()) {
            *error = QStringLiteral("--user needs a user ID");
            return options;
        }
        // The user is checked after the password, so a failing password file is reported first; a
        // password without --user is simply kept.
        if (options.password.isEmpty()) {
            *error = QStringLiteral(
                "--user needs a password: set YCHT_PASSWORD or name a file with --password-file");
            return options;
        }
    }
    return options;
}

} // namespace

NatterlyOptions parseOptions(
    const QStringList &arguments, QString *error, const QProcessEnvironment &environment)
{
    // The full parse, password included, that main acts on.
    return parse(arguments, error, environment, true);
}

QString optionsHelpText()
{
    // A fresh Parser, so the help lists exactly the options parse accepts.
    Parser p;
    return p.parser.helpText();
}

bool displayAvailable(const QProcessEnvironment &environment)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // On Unix other than macOS, a display means DISPLAY or WAYLAND_DISPLAY is set and non-empty;
    // elsewhere one is always assumed.
    return !environment.value(QStringLiteral("DISPLAY")).isEmpty()
        || !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
#else
    Q_UNUSED(environment);
    return true;
#endif
}

QString namedPlatform(const QStringList &arguments, const QProcessEnvironment &environment)
{
    // As Qt reads them: the last -platform (or --platform) with its value wins over the
    // environment.
    QString platform = environment.value(QStringLiteral("QT_QPA_PLATFORM"));
    // Starts after the program name and stops before the last argument, so every -platform it
    // takes has a value; a trailing one is ignored, and "--" ends the search.
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--"))
            break;
        if (argument == QLatin1String("-platform") || argument == QLatin1String("--platform"))
            platform = arguments.at(++i);
    }
    return platform;
}

bool headlessWanted(const QStringList &arguments, const QProcessEnvironment &environment)
{
    QString error;
    // This early parse leaves the password for the full parse that main does later.
    const NatterlyOptions options = parse(arguments, &error, environment, false);
    // Arguments only a GUI application understands (-platform, -style) fail the parse; the
    // option still counts.
    if (error.isEmpty() ? options.headless : arguments.contains(QStringLiteral("--headless")))
        return true;
    // A platform named on purpose gets the window, offscreen too.
    if (!namedPlatform(arguments, environment).isEmpty())
        return false;
    // Reached only without the option and without a named platform.
    return !displayAvailable(environment);
}
