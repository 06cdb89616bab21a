#pragma once

#include "tests/support/serverfixture.h"
#include "tests/support/storedsettings.h"

#include "bot/botcontroller.h"
#include "bot/botenvironment.h"
#include "bot/chattermodel.h"
#include "bot/statusboard.h"
#include "chat/wsock.h"
#include "settings/schema.h"
#include "settings/settingskeeper.h"
#include "timer/timer.h"
#include "training/modDatabase.h"

#include <QMap>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

// Drives a minute timer's one-second check by hand.
class ManualTicks : public TimerTicks
{
public:
    using TimerTicks::TimerTicks;
    void start(int) override { m_active = true; }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

private:
    bool m_active = false;
};

// A bot on a hand-moved clock, at a fixed time of day, with a fixed seed for its picks.
struct BotRig
{
    static constexpr quint32 Seed = 20240611;

    qint64 now = 0;
    QTime clock { 14, 5, 9 };
    QDate day { 2026, 3, 14 };
    QList<ManualTicks *> ticks; // owned by the minute timers
    // The training the bot answers from; null for the current store.
    TrainingStore *training = nullptr;
    BotController bot { environment() };

    BotRig() = default;
    explicit BotRig(TrainingStore &store)
        : training(&store)
    { }

    BotEnvironment environment()
    {
        BotEnvironment e;
        e.monotonicMs = [this] { return now; };
        e.timeOfDay = [this] { return clock; };
        e.dateTime = [this] { return QDateTime(day, clock); };
        e.makeMinuteTicks = [this] {
            auto *t = new ManualTicks;
            ticks.append(t);
            return t;
        };
        e.randomSeed = Seed;
        e.training = training;
        return e;
    }

    // The minute timers' checks, one a second, for the given number of seconds.
    void runSeconds(int seconds)
    {
        for (int i = 0; i < seconds; ++i) {
            now += 1000;
            for (ManualTicks *t : std::as_const(ticks)) {
                if (t->isActive())
                    Q_EMIT t->tick();
            }
        }
    }

    // tmrSendPM is ticked by hand: a real tick must not come in the middle of a test.
    void holdSendPM() { bot.timers()->tmrSendPM()->setInterval(24 * 3600 * 1000); }
};

// A settings store of its own for each test, and a data folder.
class StoreAndData
{
public:
    StoreAndData()
    {
        static int counter = 0;
        modSettings::useStoreFile(m_dir.filePath(QStringLiteral("store%1.ini").arg(++counter)));
        modDatabase::setDataFolder(m_dir.path());
    }

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// Logs the bot in to the server and waits until the join that the connection asks for is done.
inline bool botJoined(
    BotController &bot, const YchtServer &server, const QString &user = QStringLiteral("natbot"))
{
    bot.YCht()->setServer_Login(hostPort(server.loginPort()));
    bot.YCht()->setServer_Chat(hostPort(server.chatPort()));
    QSignalSpy joined(bot.YCht(), &WSock::RoomJoined);
    bot.login(user, QStringLiteral("secret"));
    return joined.wait(10000);
}

// Sender and text of each private message a client received.
inline QStringList messagesOf(const QSignalSpy &spy)
{
    QStringList out;
    for (const QList<QVariant> &args : spy)
        out.append(args.at(0).toString() + QStringLiteral(": ") + args.at(1).toString());
    return out;
}
