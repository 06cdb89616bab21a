#include "app/botrun.h"

#include "app/botconsole.h"
#include "app/natterlyoptions.h"
#include "app/terminationsignals.h"
#include "bot/botcontroller.h"
#include "bot/sendqueue.h"
#include "bot/transcript.h"
#include "chat/wsock.h"
#include "core/product.h"
#include "training/modDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <cstdio>

bool prepareDataFolder(const NatterlyOptions &options, QString *error)
{
    if (!options.dataDir.isEmpty()) {
        if (!QDir().mkpath(options.dataDir)) {
            *error = QStringLiteral("cannot create the data folder %1")
                         .arg(QDir::toNativeSeparators(options.dataDir));
            return false;
        }
        modDatabase::setDataFolder(options.dataDir);
        return true;
    }
    // An installed program keeps its files per user, even where it could write beside itself
    // (an installation in the user's own folders).
    if (Product::runsInstalled()) {
        const QString perUser = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QDir().mkpath(perUser);
        modDatabase::setDataFolder(perUser);
    }
    return true;
}

void applyOptions(const NatterlyOptions &options, BotController *bot)
{
    if (!options.loginServer.isEmpty())
        bot->YCht()->setServer_Login(options.loginServer);
    if (!options.chatServer.isEmpty())
        bot->YCht()->setServer_Chat(options.chatServer);
    if (!options.room.isEmpty())
        bot->setCurrentRoom(options.room);
    if (options.mode != 0)
        bot->SelectMode(options.mode);
    if (options.reconnect)
        bot->setReconnect(true);
    if (options.sendRate || options.sendBurst || options.pmLimit) {
        const SendQueue &queue = bot->sendQueue();
        bot->setPacing(options.sendRate.value_or(queue.rate()),
            options.sendBurst.value_or(queue.burst()), options.pmLimit.value_or(queue.pmLimit()));
    }
}

std::unique_ptr<Transcript> startTranscript(BotController *bot)
{
    if (!Transcript::enabledInSettings())
        return nullptr;
    auto transcript = std::make_unique<Transcript>(modDatabase::dataFolder());
    transcript->follow(bot->chatLog());
    QObject::connect(transcript.get(), &Transcript::writeFailed, bot, &BotController::AddLog);
    return transcript;
}

void loginFromOptions(const NatterlyOptions &options, BotController *bot)
{
    if (options.user.isEmpty())
        return;
    bot->AddLog(QStringLiteral("Connecting...Please wait."));
    bot->login(options.user, options.password);
}

int runHeadless(const NatterlyOptions &options)
{
    // First, so that the handlers are in place by the first line the bot prints.
    TerminationSignals termination;
    if (!termination.isActive())
        std::fputs(
            "natterly: SIGINT and SIGTERM cannot be caught; they end the bot at once\n", stderr);

    BotController bot;
    new BotConsole(&bot, stdout);
    // Where the window opens the settings dialog on a first start, the built-in settings are
    // stored as its Save would store them.
    QObject::connect(&bot, &BotController::settingsPageRequested, &bot,
        [&bot] { bot.SaveSettings(BotController::builtInSettingsValues()); });
    bot.startUp();
    applyOptions(options, &bot);
    std::unique_ptr<Transcript> transcript = startTranscript(&bot);

    bool ending = false;
    QObject::connect(&termination, &TerminationSignals::received, &bot, [&](int) {
        if (ending)
            return;
        ending = true;
        // Logs off on purpose, so nothing logs in again; the chat server sees the session end
        // now, not when the process is gone.
        bot.setReconnect(false);
        bot.YCht()->ychtClose();
        if (transcript)
            transcript->close();
        QCoreApplication::exit(0);
    });

    loginFromOptions(options, &bot);
    return QCoreApplication::exec();
}
