// Prints the memory and time of the chat log holding 50,000 lines (or the line counts given on
// the command line), the pace of writes once the line limit trims, the RTF form of the full log,
// and the room-message tag stripping on hostile texts. Build in Release for figures worth reading.
#include "bench/benchsupport.h"
#include "bot/chatlog.h"
#include "bot/replyengine.h"
#include "bot/rtfwriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QStringList>

#include <cstdio>
#include <limits>
#include <malloc.h>

namespace {

// What a busy room gives: room messages, and now and then a private exchange (two lines).
void writeTraffic(ChatLog &log, QRandomGenerator &random, qsizetype lines)
{
    static const QStringList users = [] {
        QStringList out;
        for (int i = 0; i < 200; ++i)
            out << QStringLiteral("chatter_%1").arg(i);
        return out;
    }();
    // Counted here: once the log is full, its own count stays at the limit.
    for (qsizetype written = 0; written < lines;) {
        const QString &user = users.at(int(random.bounded(int(users.size()))));
        if (random.bounded(4) == 0) {
            log.write(QStringLiteral("PM From ") + user + QStringLiteral(" : "), ChatLog::Red);
            log.write(Bench::randomText(random, 2, 40) + QStringLiteral("\r\n"), ChatLog::Black);
            log.write(QStringLiteral("Bot Replied : "), ChatLog::Magenta);
            log.write(Bench::randomText(random, 2, 40) + QStringLiteral("\r\n"), ChatLog::Black);
            written += 2;
        } else {
            log.write(user + QStringLiteral(" : "), ChatLog::Blue);
            log.write(Bench::randomText(random, 5, 80) + QStringLiteral("\r\n"), ChatLog::Black);
            written += 1;
        }
    }
}

void measureLines(qsizetype lines)
{
    QRandomGenerator random(42);
    const double heapBefore = Bench::heapBytes();
    QElapsedTimer timer;
    timer.start();
    auto *log = new ChatLog;
    log->setLineLimit(int(qMin<qsizetype>(lines, INT_MAX)));
    log->setCharacterLimit(std::numeric_limits<qsizetype>::max()); // lines alone bound it here
    writeTraffic(*log, random, lines);
    const double fillMs = timer.nsecsElapsed() / 1e6;
    const double heap = Bench::heapBytes() - heapBefore;

    timer.restart();
    const QByteArray rtf = Rtf::write(log->pieces());
    const double rtfMs = timer.nsecsElapsed() / 1e6;

    // Once full, every write trims the oldest pieces.
    timer.restart();
    writeTraffic(*log, random, 10000);
    const double trimmingMs = timer.nsecsElapsed() / 1e6;

    std::printf("%9lld lines  %7lld pieces  %9lld chars  heap %7.2f MiB (%5.0f B/line)"
                "  fill %7.1f ms  RTF %7.1f ms %6.2f MiB  10,000 lines at the limit %6.1f ms\n",
        static_cast<long long>(log->lineCount()), static_cast<long long>(log->pieces().size()),
        static_cast<long long>(log->characterCount()), heap / 1048576.0, heap / double(lines),
        fillMs, rtfMs, rtf.size() / 1048576.0, trimmingMs);
    delete log;
}

void measureStripping()
{
    const struct
    {
        const char *name;
        QString text;
    } cases[] = {
        { "1 MiB of \"</>\"", QStringLiteral("</>").repeated(349525) },
        { "1 MiB of \"<b>x\"", QStringLiteral("<b>x").repeated(262144) },
        { "1 MiB of \"</\" with one \"<font>\" at the end",
            QStringLiteral("</").repeated(524288) + QStringLiteral("<font>") },
        { "1 MiB of \"<fo<b>nt>\"", QStringLiteral("<fo<b>nt>").repeated(116508) },
        { "1 MiB of plain text", QStringLiteral("hello there ").repeated(87381) },
    };
    for (const auto &c : cases) {
        QElapsedTimer timer;
        timer.start();
        const QString out = ReplyEngine::StripFormatting(c.text);
        std::printf("StripFormatting %-45s %8.1f ms (%lld characters left)\n", c.name,
            timer.nsecsElapsed() / 1e6, static_cast<long long>(out.size()));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QList<qsizetype> counts;
    for (int i = 1; i < argc; ++i)
        counts << QByteArray(argv[i]).toLongLong();
    if (counts.isEmpty())
        counts = { 10000, ChatLog::DefaultLineLimit, 200000 };
    for (const qsizetype lines : counts)
        measureLines(lines);
    measureStripping();
    return 0;
}
