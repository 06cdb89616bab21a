#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

// The command line of natterly, read and checked before anything connects.
struct NatterlyOptions
{
    bool helpWanted = false;
    bool versionWanted = false;
    // No window: the bot runs on the console (--headless, or no display to show a window on).
    bool headless = false;
    // The folder of the training file, UnAns.dat, discussion.rtf and the transcript; empty for
    // the default folder.
    QString dataDir;
    // HOST[:PORT]; empty for the bot's own.
    QString loginServer;
    QString chatServer;
    // Logs in at once when not empty. The password never comes from the command line: it comes
    // from YCHT_PASSWORD or from the first line of the file --password-file names.
    QString user;
    QString password;
    QString room;
    // BotController::Mode; 0 leaves the mode the settings start in.
    int mode = 0;
    // Logging in again after a drop, and the send pace (packets a second, a burst, private
    // messages answered a minute per user; 0 is no limit). What is not given stays as stored.
    bool reconnect = false;
    std::optional<int> sendRate;
    std::optional<int> sendBurst;
    std::optional<int> pmLimit;
};

// Reads the command line (arguments()[0] is the program); the password from the environment or
// the password file. On a bad option or value, error holds one line saying what is wrong.
NatterlyOptions parseOptions(const QStringList &arguments, QString *error,
    const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
// What --help prints.
QString optionsHelpText();

// A display is named to show a window on.
bool displayAvailable(
    const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
// The platform the window is to be drawn on, as named by -platform NAME or QT_QPA_PLATFORM;
// empty when none is named.
QString namedPlatform(const QStringList &arguments,
    const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
// The run has no window: --headless is given, or there is no display and no platform is named
// (a named platform, offscreen too, gets the window). Known before the application object
// exists, so that a run without a window never makes a GUI application.
bool headlessWanted(const QStringList &arguments,
    const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

// The empty text for "HOST" or "HOST:PORT" (PORT 1 to 65535; an IPv6 address in brackets when a
// port follows it), else what is wrong with it.
QString hostPortError(const QString &server);
