#pragma once

#include <QString>

#include <memory>

class BotController;
class Transcript;
struct NatterlyOptions;

// The steps a run of the program takes with or without its window.

// Points the bot's files at the data folder: the one --data-dir names (created if needed), or
// for an installed program the per-user data folder. False, with error set, when the named
// folder cannot be made.
bool prepareDataFolder(const NatterlyOptions &options, QString *error);

// After the bot's start-up: the hosts, the room, the mode, the reconnection and the send pace
// that the command line gives.
void applyOptions(const NatterlyOptions &options, BotController *bot);

// The transcript of the bot's chat log in the data folder, unless the settings turn it off
// (then null). A write that fails is reported through the bot's status line.
std::unique_ptr<Transcript> startTranscript(BotController *bot);

// Logs in as the command line says, if it names a user.
void loginFromOptions(const NatterlyOptions &options, BotController *bot);

// The bot without a window, in the running QCoreApplication: status line, titles and chat log
// on standard output; the built-in settings stored on a first start, where the window would
// ask for them; SIGINT or SIGTERM logs off, closes the files and ends the event loop with 0.
int runHeadless(const NatterlyOptions &options);
