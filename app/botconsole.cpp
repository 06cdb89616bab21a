#include "app/botconsole.h"

#include "bot/botactivity.h"
#include "bot/botcontroller.h"
#include "bot/chatlog.h"

#include <QTimer>

BotConsole::BotConsole(BotController *bot, std::FILE *out, Clock clock)
    : QObject(bot)
    , m_out(out)
    , m_clock(std::move(clock))
    , m_bot(bot)
{
    auto *activityTimer = new QTimer(this);
    activityTimer->setObjectName(QStringLiteral("activityTimer"));
    activityTimer->setInterval(ActivityIntervalMs);
    connect(activityTimer, &QTimer::timeout, this, &BotConsole::printActivity);
    activityTimer->start();

    print(QStringLiteral("title"), bot->title());
    if (!bot->statusLine().isEmpty())
        print(QStringLiteral("status"), bot->statusLine());
    connect(bot, &BotController::titleChanged, this,
        [this](const QString &title) { print(QStringLiteral("title"), title); });
    connect(bot, &BotController::statusLineChanged, this,
        [this](const QString &text) { print(QStringLiteral("status"), text); });
    connect(bot->chatLog(), &ChatLog::appended, this, [this](const ChatPiece &piece) {
        const QStringList lines = m_chatLines.add(piece.text);
        for (const QString &line : lines) {
            if (!line.trimmed().isEmpty())
                print(QStringLiteral("chat"), line);
        }
    });
}

QString BotConsole::formatLine(const QTime &time, const QString &kind, const QString &text)
{
    return time.toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(' ') + kind
        + QStringLiteral(": ") + plainLine(text);
}

void BotConsole::printActivity()
{
    print(QStringLiteral("activity"), m_bot->activity()->totalsLine());
}

void BotConsole::print(const QString &kind, const QString &text)
{
    const QTime time = m_clock ? m_clock() : QTime::currentTime();
    const QByteArray line = formatLine(time, kind, text).toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), m_out);
    std::fflush(m_out);
}
