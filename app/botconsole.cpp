#include "app/botconsole.h"

#include "bot/botactivity.h"
#include "bot/botcontroller.h"
#include "bot/chatlog.h"
#include "core/localclock.h"
#include "core/writesome.h"

#include <QSocketNotifier>

#include <sys/stat.h>
#include <unistd.h>

namespace {

int fileDescriptor(std::FILE *out)
{
    std::fflush(out);
    return ::fileno(out);
}

} // namespace

ConsoleOutput::ConsoleOutput(int fd, qsizetype capacity, QObject *parent)
    : QObject(parent)
    , m_buffer(capacity)
    , m_fd(fd)
{
    struct stat shared = {};
    if (::fstat(fd, &shared) == 0 && (S_ISFIFO(shared.st_mode) || S_ISCHR(shared.st_mode)
            || S_ISSOCK(shared.st_mode))) {
        const int own = Posix::openOwnNonBlocking(fd);
        if (own >= 0) {
            m_fd = own;
            m_ownFd = true;
        } else if (!S_ISCHR(shared.st_mode)) {
            // A pipe's writing end, or a socket, is this process's own as a rule.
            Posix::setNonBlocking(fd);
        }
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Write, this);
        m_notifier->setEnabled(false);
        connect(m_notifier, &QSocketNotifier::activated, this, &ConsoleOutput::flush);
    }
    m_buffer.setDescriptor(m_fd);
    m_latest.setSingleShot(true);
    m_latest.setInterval(LatestFlushMs);
    connect(&m_latest, &QTimer::timeout, this, [this] {
        if (!(m_notifier && m_notifier->isEnabled()))
            flush();
    });
    m_idleFlush = whenIdle(this, [this] {
        if (!m_buffer.isEmpty() && !(m_notifier && m_notifier->isEnabled()))
            flush();
    });
}

ConsoleOutput::~ConsoleOutput()
{
    blockSignals(true);
    flush();
    m_buffer.setDescriptor(-1);
    if (m_ownFd)
        ::close(m_fd);
}

void ConsoleOutput::write(const QByteArray &line, bool urgent)
{
    if (m_broken || !m_buffer.append(line.constData(), line.size())) {
        ++m_dropped;
        ++m_droppedTotal;
        return;
    }
    // While the descriptor is known to be full, the notifier says when it takes more.
    if ((urgent || !m_idleFlush) && !(m_notifier && m_notifier->isEnabled()))
        flush();
    else if (!m_latest.isActive())
        m_latest.start();
}

qsizetype ConsoleOutput::writeSome(const char *data, qsizetype size)
{
    return Posix::writeSome(m_fd, data, size);
}

void ConsoleOutput::flush()
{
    while (!m_buffer.isEmpty()) {
        const qsizetype n = writeSome(m_buffer.data(), m_buffer.size());
        if (n < 0) {
            // Nobody can ever read it (the reader has closed its end): stop trying.
            m_broken = true;
            qint64 lines = 0;
            for (qsizetype i = 0; i < m_buffer.size(); ++i)
                lines += m_buffer.data()[i] == '\n';
            m_dropped += lines;
            m_droppedTotal += lines;
            m_buffer.clear();
            break;
        }
        if (n == 0) {
            if (m_notifier)
                m_notifier->setEnabled(true);
            return;
        }
        m_buffer.consume(n);
    }
    if (m_notifier)
        m_notifier->setEnabled(false);
    if (m_dropped > 0 && !m_broken) {
        const qint64 count = m_dropped;
        m_dropped = 0;
        Q_EMIT linesDropped(count);
    }
}

#include <QTimer>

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

    print("title", bot->title(), true);
    if (!bot->statusLine().isEmpty())
        print("status", bot->statusLine());
    connect(bot, &BotController::titleChanged, this,
        [this](const QString &title) { print("title", title, true); });
    connect(bot, &BotController::statusLineChanged, this,
        [this](const QString &text) { print("status", text); });
    connect(bot->chatLog(), &ChatLog::appended, this, [this](const ChatPiece &piece) {
        const QStringList lines = m_chatLines.add(piece.text);
        for (const QString &line : lines) {
            if (!line.trimmed().isEmpty())
                print("chat", line);
        }
    });
    connect(&m_output, &ConsoleOutput::linesDropped, this, [this](qint64 count) {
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
