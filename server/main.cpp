#include "server/chatters.h"
#include "server/ychtdoptions.h"
#include "server/ychtserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ychtd"));

    QCommandLineParser parser;
    addYchtdOptions(&parser);
    parser.process(app);
    YchtdOptions options;
    QString error;
    if (!readYchtdOptions(parser, &options, &error)) {
        std::fprintf(stderr, "ychtd: %s\n", qPrintable(error));
        return 2;
    }

    YchtServer server(options.server);
    QObject::connect(&server, &YchtServer::logLine, [](const QString &line) {
        const QString stamp = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
        std::fprintf(stderr, "%s %s\n", qPrintable(stamp), qPrintable(line));
    });
    if (!server.listen(&error)) {
        std::fprintf(stderr, "ychtd: %s\n", qPrintable(error));
        return 1;
    }
    // Scripts read these two lines to find the ports.
    std::printf("%s\n",
        qPrintable(
            listenerLine(QStringLiteral("login"), server.loginAddress(), server.loginPort())));
    std::printf("%s\n",
        qPrintable(listenerLine(QStringLiteral("chat"), server.chatAddress(), server.chatPort())));
    std::fflush(stdout);

    SimulatedChatters chatters(&server, options.chatters);
    const int online = chatters.start();
    const int inRoom = int(server.roomMembers(options.chatters.room).size());
    if (online < options.chatters.count || inRoom < online)
        std::fprintf(stderr, "ychtd: %d of %d chatters are online, %d of them in %s\n", online,
            options.chatters.count, std::min(online, inRoom), qPrintable(options.chatters.room));
    return app.exec();
}
