/*
 * Entry point of the console client: parses the login and chat servers, which default to
 * localhost:8080 and localhost:8002, and the user name, takes the password from YCHT_PASSWORD, and
 * runs a ClientConsole until it ends the event loop.
 */
#include "clientconsole.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdlib>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ycht-client"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Talks YCHT to a chat server: commands on standard input (connect, close, join ROOM, "
        "say TEXT, tell USER TEXT, emote TEXT, invite USER, goto USER, ping, quit), one line per "
        "event on standard output. The password is read from the environment variable "
        "YCHT_PASSWORD."));
    parser.addHelpOption();
    const QCommandLineOption login(QStringLiteral("login-server"),
        QStringLiteral("Login server, HOST[:PORT]."), QStringLiteral("host"),
        QStringLiteral("localhost:8080"));
    const QCommandLineOption chat(QStringLiteral("chat-server"),
        QStringLiteral("Chat server, HOST[:PORT]."), QStringLiteral("host"),
        QStringLiteral("localhost:8002"));
    const QCommandLineOption user(
        QStringLiteral("user"), QStringLiteral("User name."), QStringLiteral("id"));
    parser.addOptions({ login, chat, user });
    parser.process(app);

    // Exit code 2 sets a missing user apart from the 0 that quit returns.
    if (!parser.isSet(user)) {
        std::fputs("ycht-client: --user is required\n", stderr);
        return 2;
    }
    // An unset variable gives an empty password.
    const QString password = qEnvironmentVariable("YCHT_PASSWORD");
    ClientConsole console(parser.value(login), parser.value(chat), parser.value(user), password);
    return app.exec();
}
