#include "app/botconsole.h"

#include "bot/botactivity.h"
#include "bot/botcontroller.h"
#include "bot/chatlog.h"
#include "bot/statusboard.h"
#include "core/localclock.h"

#include <QTimer>

namespace {

int fileDescriptor(std::FILE *out)
{
    std::fflush(out);
    return ::fileno(out);
}

} // namespace

BotConsole::BotConsole(BotController *bot, std::FILE *out, Clock clock)
    : QObject(bot)
    , m_bot(bot)
    , m_clock(std::move(clock))
    , m_output(fileDescriptor(out))
{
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
            if (!line.trimmed().isEmpty())
                print("chat", line);
        }
    });
    connect(&m_output, &LineOutput::linesDropped, this, [this](qint64 count) {
        print("console",
            QStringLiteral("%1 lines dropped while standard output took no more").arg(count));
    });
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
