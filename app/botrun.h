#pragma once

#include "app/natterlyoptions.h"
#include "app/terminationsignals.h"

#include <QObject>
#include <QString>

#include <memory>

class BotController;
class TrainingStore;
class Transcript;

// The steps a run of the program takes with or without its window.

// The data folder of the bot's files: the one --data-dir names, for an installed program the
// per-user data folder (created if needed), otherwise DataFolder::defaultFolder().
QString dataFolderOf(const NatterlyOptions &options);
// Makes the folder --data-dir names, if needed; then puts the starter training file in the data
// folder when it has no Data.xml. False, with error set, when the named folder cannot be made.
bool prepareDataFolder(const NatterlyOptions &options, QString *error);

// The starter training file shipped with the program: in the share folder of an installation,
// or of the build. Empty when there is none.
QString starterTrainingPath(const QString &executableFolder = QString());
// Copies the starter training file to Data.xml in folder when that has no Data.xml; never over
// an existing file. False, with error set, when a copy was due and failed.
bool installStarterTraining(const QString &starter, const QString &folder, QString *error);

// After the bot's start-up: the hosts, the room, the mode, the reconnection and the send pace
// that the command line gives.
void applyOptions(const NatterlyOptions &options, BotController *bot);

// The transcript of the bot's chat log in the data folder, unless the settings turn it off
// (then null). A write that fails is reported through the bot's status line.
std::unique_ptr<Transcript> startTranscript(BotController *bot);

// Logs in as the command line says, if it names a user.
void loginFromOptions(const NatterlyOptions &options, BotController *bot);

// One run of the bot, the same with or without a window. The constructor builds it in this
// order: the handlers of SIGINT and SIGTERM (first, so that they are in place by the first line
// the bot prints), the training store over the data folder (the current one while the run
// lasts), the bot on it, its console lines when asked for, its start-up, the command line, the
// transcript. A window, if any, is made over bot() afterwards. SIGINT or SIGTERM then ends
// the run cleanly: ending() for a window to close, a logoff, the files closed, exit status 0.
class BotRun : public QObject
{
    Q_OBJECT

public:
    BotRun(const NatterlyOptions &options, bool consoleLines);
    ~BotRun() override;

    BotController *bot() const { return m_bot.get(); }
    // Logs in if the command line names a user, then runs the event loop.
    int exec();
    // What SIGINT and SIGTERM do; also for a caller that wants the run ended the same way.
    void end();

Q_SIGNALS:
    // The run is about to end: a window closes now, while the bot is still there.
    void ending();

private:
    const NatterlyOptions m_options;
    TerminationSignals m_termination;
    std::unique_ptr<TrainingStore> m_training;
    std::unique_ptr<BotController> m_bot;
    std::unique_ptr<Transcript> m_transcript;
    bool m_ending = false;
};

// The bot without a window, in the running QCoreApplication: status line, titles and chat log
// on standard output.
int runHeadless(const NatterlyOptions &options);
