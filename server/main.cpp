#include "core/eventloop.h"
#include "server/chatters.h"
#include "server/serverlog.h"
#include "server/ychtdoptions.h"
#include "server/ychtserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>

#include <csignal>
#include <cstdio>

int main(int argc, char *argv[])
{
    EventLoop::preferQtEventLoop();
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

#ifdef SIGPIPE
    // A log reader that goes away costs the log, not the server.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    // The log never holds up serving: lines wait in a bounded buffer while standard error
    // takes no more, and are dropped (and counted) when that is full.
    LogSink sink(2);
    const auto logLine = [&sink](const QString &line) {
        const QString stamp = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
        sink.write((stamp + QLatin1Char(' ') + line + QLatin1Char('\n')).toLocal8Bit());
    };
    QObject::connect(&sink, &LogSink::linesDropped, &sink, [&logLine](qint64 count) {
        logLine(
            QStringLiteral("log: %1 lines dropped while standard error took no more").arg(count));
    });

    YchtServer server(options.server);
    QObject::connect(&server, &YchtServer::logLine, &sink, logLine);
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

    SimulatedChatters chatters(&server.world(), options.chatters);
    const int online = chatters.start();
    const int inRoom = int(server.roomMembers(options.chatters.room).size());
    if (online < options.chatters.count || inRoom < online)
        logLine(QStringLiteral("ychtd: %1 of %2 chatters are online, %3 of them in %4")
                    .arg(online)
                    .arg(options.chatters.count)
                    .arg(std::min(online, inRoom))
                    .arg(options.chatters.room));
    return app.exec();
}
