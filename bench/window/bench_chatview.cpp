// The chat log view's costs in the main window.
// First, one long line without blanks: Qt lays a paragraph out in one piece, so the time to
// show a line grows with its length. Prints, for each length, the time to insert the line and
// draw the view once, uncut; then the main window's time for a 1 MiB room message, which its
// view shows cut at frmMain::ViewLineLimit.
// Then a long room session: room lines and private exchanges enter the chat log one at a time,
// each followed by a turn of the event loop (the window draws it), past the log's line bound
// and well beyond; prints the window's CPU time per 1,000 lines, block by block, and the
// average before and after the bound, with the longest line past it (the one that trims).
//   QT_QPA_PLATFORM=offscreen bench_chatview [--past N] [--block N] [--no-long-line]
#include "bench/benchsupport.h"
#include "bot/botcontroller.h"
#include "bot/chatlog.h"
#include "window/frmMain.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextCursor>
#include <QTextEdit>

#include <cstdio>
#include <ctime>

namespace {

double showLineMs(int length)
{
    QTextEdit view;
    view.resize(420, 300);
    view.setFont(QFont(QStringLiteral("Arial"), 9));
    view.show();
    QElapsedTimer timer;
    timer.start();
    QTextCursor cursor(view.document());
    cursor.insertText(QString(length, QLatin1Char('x')) + QChar(QChar::ParagraphSeparator)
        + QStringLiteral("next line"));
    view.grab();
    return double(timer.nsecsElapsed()) / 1e6;
}

void measureLongLines()
{
    showLineMs(100); // fonts loaded and caches warm before the first figure
    std::printf("one line without blanks in a 420x300 view, uncut:\n");
    for (const int length : { 1000, 2000, 4000, 8000, 16000, 32000, 64000, 128000 })
        std::printf("  %7d characters: %9.1f ms\n", length, showLineMs(length));

    BotController bot;
    bot.startUp();
    frmMain window(&bot);
    window.show();
    QElapsedTimer timer;
    timer.start();
    bot.chatLog()->write(QStringLiteral("Room user : "), ChatLog::Blue);
    bot.chatLog()->write(QString(1024 * 1024, QLatin1Char('x')), ChatLog::Black);
    bot.chatLog()->write(QStringLiteral("\r\n"));
    window.grab();
    std::printf("main window, a 1 MiB room message (view cut at %d): %.1f ms\n",
        frmMain::ViewLineLimit, double(timer.nsecsElapsed()) / 1e6);
}

double cpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// One line of a busy room as the reply engine writes it: mostly room messages, now and then a
// private message or the bot's reply.
void writeLine(ChatLog &log, QRandomGenerator &random, qint64 number)
{
    const QString user = QStringLiteral("chatter_%1").arg(random.bounded(200));
    switch (number % 8) {
    case 3:
        log.write(QStringLiteral("PM From ") + user + QStringLiteral(" : "), ChatLog::Red);
        log.write(Bench::randomText(random, 2, 40) + QStringLiteral("\r\n"), ChatLog::Black);
        break;
    case 4:
        log.write(QStringLiteral("Bot Replied : "), ChatLog::Magenta);
        log.write(Bench::randomText(random, 2, 40) + QStringLiteral("\r\n"), ChatLog::Black);
        break;
    default:
        log.write(user + QStringLiteral(" : "), ChatLog::Blue);
        log.write(Bench::randomText(random, 5, 80) + QStringLiteral("\r\n"), ChatLog::Black);
    }
}

void measureRoomSession(qint64 past, qint64 block)
{
    BotController bot;
    bot.startUp();
    frmMain window(&bot);
    window.show();
    QCoreApplication::processEvents();
    ChatLog &log = *bot.chatLog();
    const qint64 bound = log.lineLimit();
    const qint64 total = bound + past;
    std::printf("a room session in the main window, chat log bound %lld lines; CPU seconds per "
                "1,000 lines (each line drawn):\n",
        static_cast<long long>(bound));

    QRandomGenerator random(42);
    double beforeSeconds = 0;
    qint64 beforeLines = 0;
    double afterSeconds = 0;
    qint64 afterLines = 0;
    // The longest line past the bound: the one that trims, which the others wait for.
    double longestAfter = 0;
    for (qint64 from = 0; from < total;) {
        // Blocks end at the bound, so that none straddles it.
        qint64 to = qMin(from + block, total);
        if (from < bound && to > bound)
            to = bound;
        const double start = cpuSeconds();
        double lineStart = start;
        for (qint64 line = from; line < to; ++line) {
            writeLine(log, random, line);
            QCoreApplication::processEvents();
            const double now = cpuSeconds();
            if (line >= bound)
                longestAfter = qMax(longestAfter, now - lineStart);
            lineStart = now;
        }
        const double seconds = lineStart - start;
        std::printf("  lines %7lld-%7lld: %8.3f s per 1,000  (log %lld lines)\n",
            static_cast<long long>(from), static_cast<long long>(to),
            seconds * 1000.0 / double(to - from), static_cast<long long>(log.lineCount()));
        std::fflush(stdout);
        // The first block warms up (fonts, caches); the averages leave it out.
        if (from > 0 && to <= bound) {
            beforeSeconds += seconds;
            beforeLines += to - from;
        } else if (from >= bound) {
            afterSeconds += seconds;
            afterLines += to - from;
        }
        from = to;
    }
    if (beforeLines > 0)
        std::printf("before the bound: %.3f s per 1,000 lines\n",
            beforeSeconds * 1000.0 / double(beforeLines));
    if (afterLines > 0)
        std::printf(
            "past the bound (%lld lines): %.3f s per 1,000 lines; the longest line %.1f ms\n",
            static_cast<long long>(afterLines), afterSeconds * 1000.0 / double(afterLines),
            longestAfter * 1000.0);
}

} // namespace

int main(int argc, char *argv[])
{
    // Layout and drawing are measured, not a screen: offscreen unless a platform is named.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption pastOption(QStringLiteral("past"),
        QStringLiteral("Lines written past the chat log's bound (default 100000)."),
        QStringLiteral("N"), QStringLiteral("100000"));
    const QCommandLineOption blockOption(QStringLiteral("block"),
        QStringLiteral("Lines a figure is taken over (default 10000)."), QStringLiteral("N"),
        QStringLiteral("10000"));
    const QCommandLineOption noLongLineOption(
        QStringLiteral("no-long-line"), QStringLiteral("Skips the long line's figures."));
    parser.addOptions({ pastOption, blockOption, noLongLineOption });
    parser.process(app);
    const qint64 past = qMax<qint64>(0, parser.value(pastOption).toLongLong());
    const qint64 block = qMax<qint64>(1, parser.value(blockOption).toLongLong());

    if (!parser.isSet(noLongLineOption))
        measureLongLines();
    measureRoomSession(past, block);
    return 0;
}
