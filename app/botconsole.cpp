/*
 * Mirrors the bot's status board, chat log and activity totals onto a standard stream through
 * m_output, stamping each line with the time of day and its kind. Titles and status lines go
 * straight to print. Each chat piece is cut into lines by m_chatLines, and every nonblank line
 * must pass the token bucket in printChat. A line over the bound only raises m_leftOut; the
 * single-shot timer, the destructor or the next print of another kind turns that count into one
 * console line.
 */
#include "app/botconsole.h"

#include "bot/botactivity.h"
#include "bot/botcontroller.h"
#include "bot/chatlog.h"
#include "bot/statusboard.h"
#include "core/localclock.h"

#include <QTimer>

#include <cstring>

namespace {

// Flushes the stream before handing out its descriptor, so text still in its stdio buffer is
// written before anything m_output writes on the bare descriptor.
int fileDescriptor(std::FILE *out)
{
    std::fflush(out);
    return ::fileno(out);
}

} // namespace

// m_output is built with m_ticks, which the header declares earlier and so is already set; as a
// child of bot, the console is deleted with it.
BotConsole::BotConsole(BotController *bot, std::FILE *out, Clock clock, Ticks ticks)
    : QObject(bot)
    , m_bot(bot)
    , m_clock(std::move(clock))
    , m_ticks(std::move(ticks))
    , m_output(fileDescriptor(out), LineOutput::DefaultCapacity, nullptr, m_ticks)
    , m_leftOutTimer(new QTimer(this))
{
    m_steady.start();
    // Only after m_steady.start(): without ticks, now() reads that timer.
    m_chatBound.configure(ChatLinesPerSecond, ChatLinesBurst, now());
    m_leftOutTimer->setObjectName(QStringLiteral("leftOutTimer"));
    m_leftOutTimer->setSingleShot(true);
    m_leftOutTimer->setInterval(LeftOutReportMs);
    // Fires one report interval after the first left-out line and reports with due true, skipping
    // the age check.
    connect(m_leftOutTimer, &QTimer::timeout, this, [this] { reportLeftOut(true); });

    auto *activityTimer = new QTimer(this);
    activityTimer->setObjectName(QStringLiteral("activityTimer"));
    activityTimer->setInterval(ActivityIntervalMs);
    connect(activityTimer, &QTimer::timeout, this, &BotConsole::printActivity);
    activityTimer->start();

    const StatusBoard *board = bot->board();
    print("title", board->title(), true);
    if (!board->statusLine().isEmpty())
        print("status", board->statusLine());
    connect(board, &StatusBoard::titleChanged, this,
        [this](const QString &title) { print("title", title, true); });
    connect(board, &StatusBoard::statusLineChanged, this,
        [this](const QString &text) { print("status", text); });
    connect(bot->chatLog(), &ChatLog::appended, this, [this](const ChatPiece &piece) {
        const QStringList lines = m_chatLines.add(piece.text);
        for (const QString &line : lines) {
            // Blank or whitespace-only lines are neither printed nor counted against the bound.
            if (!line.trimmed().isEmpty())
                printChat(line);
        }
    });
    connect(&m_output, &LineOutput::linesDropped, this, [this](qint64 count) {
        const QString failure = m_output.failure();
        print("console",
            failure.isEmpty()
                ? QStringLiteral("%1 lines dropped while standard output took no more").arg(count)
                : QStringLiteral("%1 lines dropped while standard output failed (%2)")
                      .arg(count)
                      .arg(failure));
    });
}

BotConsole::~BotConsole()
{
    // With due true, any count still pending is printed now, however recent its first line.
    reportLeftOut(true);
}

qint64 BotConsole::now() const
{
    return m_ticks ? m_ticks() : m_steady.elapsed();
}

void BotConsole::printChat(const QString &line)
{
    const qint64 at = now();
    if (m_chatBound.take(at)) {
        print("chat", line);
        return;
    }
    // Post-increment: only the first line since the last report records its time and starts the
    // timer; later ones just add to the count.
    if (m_leftOut++ == 0) {
        m_firstLeftOutMs = at;
        m_leftOutTimer->start();
    }
}

void BotConsole::reportLeftOut(bool due)
{
    if (m_leftOut == 0 || (!due && now() - m_firstLeftOutMs < LeftOutReportMs))
        return;
    const qint64 count = m_leftOut;
    m_leftOut = 0;
    m_leftOutTimer->stop();
    print("console",
        QStringLiteral("%1 chat lines left out (more than %2 a second)")
            .arg(count)
            .arg(ChatLinesPerSecond));
}

QString BotConsole::formatLine(const QTime &time, const QString &kind, const QString &text)
{
    QByteArray stamp;
    LocalClock::appendTime(stamp, time);
    return QString::fromLatin1(stamp) + kind + QStringLiteral(": ") + plainLine(text);
}

void BotConsole::printActivity()
{
    print("activity", m_bot->activity()->totalsLine());
}

void BotConsole::print(const char *kind, const QString &text, bool urgent)
{
    // A pending count is reported first once it is a second old, so the summary comes before this
    // line; console lines skip this, since reportLeftOut prints one itself.
    if (m_leftOut > 0 && std::strcmp(kind, "console") != 0)
        reportLeftOut(false);
    const QTime time = m_clock ? m_clock() : LocalClock::now().time();
    QByteArray line;
    line.reserve(text.size() + 24);
    LocalClock::appendTime(line, time);
    line += kind;
    line += ": ";
    line += plainLine(text).toUtf8();
    line += '\n';
    m_output.write(line, urgent);
}
