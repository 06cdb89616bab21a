#include "app/botrun.h"

#include "app/botconsole.h"
#include "app/natterlyoptions.h"
#include "bot/botcontroller.h"
#include "bot/sendqueue.h"
#include "bot/statusboard.h"
#include "bot/transcript.h"
#include "chat/wsock.h"
#include "core/product.h"
#include "training/datafolder.h"
#include "settings/settingskeeper.h"
#include "training/modDatabase.h"
#include "training/trainingstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

const QString TrainingFileName = QStringLiteral("Data.xml");

void reportStarterFailure(const QString &error)
{
    // Not a reason to stop: the bot runs with an empty table, as without a training file.
    std::fprintf(stderr, "natterly: %s\n", error.toLocal8Bit().constData());
}

} // namespace

QString starterTrainingPath(const QString &executableFolder)
{
    const QString path
        = QDir(Product::installedShareFolder(executableFolder)).filePath(TrainingFileName);
    return QFileInfo(path).isFile() ? path : QString();
}

bool installStarterTraining(const QString &starter, const QString &folder, QString *error)
{
    const QString target = QDir(folder).filePath(TrainingFileName);
    if (starter.isEmpty() || QFileInfo::exists(target))
        return true;
    // QFile::copy never replaces a file: one that appeared meanwhile stays as it is.
    QFile source(starter);
    if (!source.copy(target)) {
        if (QFileInfo::exists(target))
            return true;
        *error = QStringLiteral("cannot copy the starter training file %1 to %2: %3")
                     .arg(QDir::toNativeSeparators(starter), QDir::toNativeSeparators(target),
                         source.errorString());
        return false;
    }
    // The copy is the operator's own from now on, whatever the installed file's permissions.
    QFile::setPermissions(
        target, QFile::permissions(target) | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

QString dataFolderOf(const NatterlyOptions &options)
{
    if (!options.dataDir.isEmpty())
        return options.dataDir;
    // An installed program keeps its files per user, even where it could write beside itself
    // (an installation in the user's own folders).
    if (Product::runsInstalled())
        return DataFolder::perUserFolder();
    return DataFolder::defaultFolder();
}

bool prepareDataFolder(const NatterlyOptions &options, QString *error)
{
    if (!options.dataDir.isEmpty() && !QDir().mkpath(options.dataDir)) {
        *error = QStringLiteral("cannot create the data folder %1")
                     .arg(QDir::toNativeSeparators(options.dataDir));
        return false;
    }
    QString starterError;
    if (!installStarterTraining(starterTrainingPath(), dataFolderOf(options), &starterError))
        reportStarterFailure(starterError);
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
        bot->keeper()->setReconnect(true);
    if (options.sendRate || options.sendBurst || options.pmLimit) {
        const SendQueue &queue = bot->sendQueue();
        bot->keeper()->setPacing(options.sendRate.value_or(queue.rate()),
            options.sendBurst.value_or(queue.burst()), options.pmLimit.value_or(queue.pmLimit()));
    }
}

std::unique_ptr<Transcript> startTranscript(BotController *bot)
{
    const Transcript::Settings settings = Transcript::settingsFromStore();
    if (!settings.enabled)
        return nullptr;
    auto transcript = std::make_unique<Transcript>(bot->training().folder());
    transcript->apply(settings);
    transcript->follow(bot->chatLog());
    StatusBoard *board = bot->board();
    QObject::connect(transcript.get(), &Transcript::writeFailed, board, &StatusBoard::AddError);
    QObject::connect(transcript.get(), &Transcript::limitReached, board, &StatusBoard::AddLog);
    return transcript;
}

void loginFromOptions(const NatterlyOptions &options, BotController *bot)
{
    if (options.user.isEmpty())
        return;
    bot->board()->AddLog(QStringLiteral("Connecting...Please wait."));
    bot->login(options.user, options.password);
}

BotRun::BotRun(const NatterlyOptions &options, bool consoleLines)
    : m_options(options)
{
    if (!m_termination.isActive())
        std::fputs(
            "natterly: SIGINT and SIGTERM cannot be caught; they end the bot at once\n", stderr);
    connect(&m_termination, &TerminationSignals::received, this, &BotRun::end);

    m_training = std::make_unique<TrainingStore>(dataFolderOf(m_options));
    // For the code that speaks the training data's own names (modDatabase).
    modDatabase::setCurrentStore(m_training.get());
    BotEnvironment environment;
    environment.training = m_training.get();
    m_bot = std::make_unique<BotController>(environment);
    if (consoleLines)
        new BotConsole(m_bot.get(), stdout);
    // The command line's mode is the one the bot starts in, and the one its status line names.
    m_bot->startUp(m_options.mode);
    applyOptions(m_options, m_bot.get());
    m_transcript = startTranscript(m_bot.get());
}

BotRun::~BotRun()
{
    m_transcript.reset();
    m_bot.reset();
    modDatabase::setCurrentStore(nullptr);
}

int BotRun::exec()
{
    loginFromOptions(m_options, m_bot.get());
    return QCoreApplication::exec();
}

void BotRun::end()
{
    if (m_ending)
        return;
    m_ending = true;
    Q_EMIT ending();
    // Logs off on purpose, so nothing logs in again; the chat server sees the session end now,
    // not when the process is gone.
    m_bot->keeper()->setReconnect(false);
    m_bot->YCht()->ychtClose();
    if (m_transcript)
        m_transcript->close();
    QCoreApplication::exit(0);
}

int runHeadless(const NatterlyOptions &options)
{
    BotRun run(options, true);
    return run.exec();
}
