/*
 * Tests the program's command-line handling in two ways. In process, it calls parseOptions,
 * hostPortError and headlessWanted and checks the resulting NatterlyOptions field by field. Out of
 * process, runNatterly starts the built program at NATTERLY_PATH as a child and checks its exit
 * code, standard output and standard error. Each child gets childEnvironment, which points its
 * config and data folders into a fresh temporary directory, so a test can show that a run stored
 * nothing by finding that directory still empty. Files the tests need, such as password files, are
 * written by writeFile into m_dir, which lives as long as the test object.
 */
#include "app/natterlyoptions.h"
#include "bot/botcontroller.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Program = QStringLiteral("natterly");

// Splits each "NAME=value" at its first '=', so the value may itself hold '=' and "DISPLAY=" gives
// DISPLAY with an empty value. It starts from an empty environment, so only the listed variables
// exist.
QProcessEnvironment environmentWith(const QStringList &pairs)
{
    QProcessEnvironment env;
    for (const QString &pair : pairs)
        env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    return env;
}

// The environment a child natterly runs in: no display and no platform named, so no window; no
// password; its own settings folder.
QProcessEnvironment childEnvironment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("YCHT_PASSWORD"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // Both folders lie under home and neither is created here, so any file or folder found under
    // home afterwards was made by the child.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    return env;
}

// Outcome of one child run. When the child timed out or did not exit normally, exitCode stays -1
// and both outputs stay empty, so checks for exit code 0 or 2 fail in those cases.
struct Finished
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Finished runNatterly(const QStringList &arguments, const QProcessEnvironment &env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(NATTERLY_PATH), arguments);
    Finished result;
    // Waits up to 30 seconds. A timeout or an abnormal exit kills the child and returns the
    // default result instead of reading partial output.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        // Waits once more so the killed child has ended before process goes out of scope.
        process.waitForFinished();
        return result;
    }
    // Output is read only after a normal exit. Standard output and standard error stay in separate
    // channels, so each can be checked on its own.
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

} // namespace

class tst_NatterlyOptions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // m_dir backs writeFile, so every test that passes a password file depends on it existing.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void defaults()
    {
        QString error;
        // An explicitly empty environment, so a YCHT_PASSWORD set where the tests run cannot
        // supply a password.
        const NatterlyOptions options = parseOptions({ Program }, &error, QProcessEnvironment());
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(!options.helpWanted);
        QVERIFY(!options.versionWanted);
        QVERIFY(!options.headless);
        QVERIFY(options.dataDir.isEmpty());
        QVERIFY(options.loginServer.isEmpty());
        QVERIFY(options.chatServer.isEmpty());
        QVERIFY(options.user.isEmpty());
        QVERIFY(options.room.isEmpty());
        QCOMPARE(options.mode, 0);
        QVERIFY(!options.reconnect);
        // The limits are empty optionals when not given, which stays distinct from a given 0 (see
        // sendBurst in everyOption).
        QVERIFY(!options.sendRate);
        QVERIFY(!options.sendBurst);
        QVERIFY(!options.pmLimit);
    }

    void everyOption()
    {
        // Two lines, so the password check below shows that only the first line becomes the
        // password.
        const QString passwordFile = writeFile(QStringLiteral("pw"), "from file\nsecond line\n");
        QString error;
        // Both a password file and YCHT_PASSWORD are given, to show which source takes precedence.
        const NatterlyOptions options = parseOptions(
            { Program, QStringLiteral("--data-dir"), QStringLiteral("relative/data"),
                QStringLiteral("--login-server"), QStringLiteral("login.example:8080"),
                QStringLiteral("--chat-server"), QStringLiteral("[::1]:8002"),
                QStringLiteral("--user"), QStringLiteral("bot"), QStringLiteral("--password-file"),
                passwordFile, QStringLiteral("--room"), QStringLiteral("India:1"),
                QStringLiteral("--mode"), QStringLiteral("autoim"), QStringLiteral("--headless"),
                QStringLiteral("--reconnect"), QStringLiteral("--send-rate"), QStringLiteral("4"),
                QStringLiteral("--send-burst"), QStringLiteral("0"), QStringLiteral("--pm-limit"),
                QStringLiteral("12") },
            &error, environmentWith({ QStringLiteral("YCHT_PASSWORD=from environment") }));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // A relative --data-dir is made absolute against the current working directory.
        QCOMPARE(options.dataDir, QDir(QStringLiteral("relative/data")).absolutePath());
        QCOMPARE(options.loginServer, QStringLiteral("login.example:8080"));
        QCOMPARE(options.chatServer, QStringLiteral("[::1]:8002"));
        QCOMPARE(options.user, QStringLiteral("bot"));
        // The file wins over the environment.
        QCOMPARE(options.password, QStringLiteral("from file"));
        QCOMPARE(options.room, QStringLiteral("India:1"));
        QCOMPARE(options.mode, int(BotController::AutoIMMode));
        QVERIFY(options.headless);
        QVERIFY(options.reconnect);
        // "--send-burst 0" yields an optional holding 0, not an empty one.
        QCOMPARE(options.sendRate, std::optional<int>(4));
        QCOMPARE(options.sendBurst, std::optional<int>(0));
        QCOMPARE(options.pmLimit, std::optional<int>(12));
    }

    void helpAndVersion_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<bool>("help");
        // Each row passes one flag alone. The long and short forms must set the same field and
        // leave the other one false.
        QTest::newRow("--help") << QStringLiteral("--help") << true;
        QTest::newRow("-h") << QStringLiteral("-h") << true;
        QTest::newRow("--version") << QStringLiteral("--version") << false;
        QTest::newRow("-v") << QStringLiteral("-v") << false;
    }
    void helpAndVersion()
    {
        QFETCH(QString, option);
        QFETCH(bool, help);
        QString error;
        // No environment is passed here; only the two flags are under test.
        const NatterlyOptions options = parseOptions({ Program, option }, &error);
        QVERIFY(error.isEmpty());
        QCOMPARE(options.helpWanted, help);
        QCOMPARE(options.versionWanted, !help);
    }

    void modes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("mode");
        QTest::newRow("conversation") << "conversation" << int(BotController::ConversationMode);
        QTest::newRow("roompost") << "roompost" << int(BotController::RoomPostMode);
        QTest::newRow("autoim") << "autoim" << int(BotController::AutoIMMode);
        // Mode names are matched regardless of letter case.
        QTest::newRow("any letter case") << "RoomPost" << int(BotController::RoomPostMode);
    }
    void modes()
    {
        QFETCH(QString, name);
        QFETCH(int, mode);
        QString error;
        const NatterlyOptions options
            = parseOptions({ Program, QStringLiteral("--mode"), name }, &error);
        QVERIFY(error.isEmpty());
        QCOMPARE(options.mode, mode);
    }

    void password_data()
    {
        QTest::addColumn<QByteArray>("fileContent"); // null: no --password-file
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("password");
        // Without --password-file, the password comes from YCHT_PASSWORD.
        QTest::newRow("environment") << QByteArray() << "env pw"
                                     << "env pw";
        // The file rows show that only the first line is taken, a LF or CR LF ending is removed,
        // blanks at either end are kept, and the bytes are read as UTF-8.
        QTest::newRow("file with a line break") << QByteArray("pw one\n") << ""
                                                << "pw one";
        QTest::newRow("file with CR LF") << QByteArray("pw two\r\n") << ""
                                         << "pw two";
        QTest::newRow("file without a line break") << QByteArray("pw three") << ""
                                                   << "pw three";
        QTest::newRow("first line only") << QByteArray("first\nsecond\n") << ""
                                         << "first";
        QTest::newRow("blanks kept") << QByteArray(" spaced pw \n") << ""
                                     << " spaced pw ";
        QTest::newRow("UTF-8") << QByteArray("p\xc3\xa4ss\n") << "" << QString::fromUtf8("päss");
        // A first line of exactly 1024 bytes is accepted even when a longer second line follows.
        // badCommandLine shows that 1025 bytes is refused.
        QTest::newRow("1024 bytes with CR LF")
            << QByteArray(1024, 'x') + "\r\n" + QByteArray(4096, 'y') << "" << QString(1024, 'x');
        QTest::newRow("1024 bytes without a line break")
            << QByteArray(1024, 'x') << "" << QString(1024, 'x');
    }
    void password()
    {
        QFETCH(QByteArray, fileContent);
        QFETCH(QString, environment);
        QFETCH(QString, password);
        QStringList arguments { Program, QStringLiteral("--user"), QStringLiteral("bot") };
        // A null fileContent means no --password-file argument at all; every other row writes the
        // same "password" file afresh.
        if (!fileContent.isNull())
            arguments << QStringLiteral("--password-file")
                      << writeFile(QStringLiteral("password"), fileContent);
        QProcessEnvironment env;
        // YCHT_PASSWORD is set only when the row gives a value, so the file rows run with no
        // environment password.
        if (!environment.isEmpty())
            env.insert(QStringLiteral("YCHT_PASSWORD"), environment);
        QString error;
        const NatterlyOptions options = parseOptions(arguments, &error, env);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(options.password, password);
    }

    void hostPort_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("good");
        // Accepted forms are a host alone, host:port, a bare IPv6 address, and a bracketed IPv6
        // address with or without a port. A port must be plain decimal digits in 1..65535, with no
        // sign.
        QTest::newRow("host") << "chat.example" << true;
        QTest::newRow("host and port") << "chat.example:8002" << true;
        QTest::newRow("IPv4 and port") << "127.0.0.1:1" << true;
        QTest::newRow("highest port") << "localhost:65535" << true;
        QTest::newRow("bare IPv6") << "::1" << true;
        QTest::newRow("IPv6 in brackets") << "[::1]" << true;
        QTest::newRow("IPv6 and port") << "[fe80::1]:8080" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("port 0") << "localhost:0" << false;
        QTest::newRow("port too high") << "localhost:65536" << false;
        QTest::newRow("port not a number") << "localhost:http" << false;
        QTest::newRow("port with a sign") << "localhost:+80" << false;
        QTest::newRow("empty port") << "localhost:" << false;
        QTest::newRow("no host") << ":8080" << false;
        QTest::newRow("blank in host") << "chat example" << false;
        QTest::newRow("path") << "chat.example/login" << false;
        // Unbracketed IPv6 cannot carry a port, and brackets may hold only an IPv6 address.
        QTest::newRow("IPv6 port without brackets") << "fe80::1:x" << false;
        QTest::newRow("unclosed bracket") << "[::1:8080" << false;
        QTest::newRow("no IPv6 in brackets") << "[chat.example]:80" << false;
        QTest::newRow("IPv6 bad port") << "[::1]:99999" << false;
    }
    void hostPort()
    {
        QFETCH(QString, server);
        QFETCH(bool, good);
        // Only whether the message is empty is checked, not its wording.
        QCOMPARE(hostPortError(server).isEmpty(), good);
    }

    // Each wrong command line: one line saying what is wrong, and the program ends with 2
    // before it does anything else.
    void badCommandLine_data()
    {
        // mentions is a piece of text the error must contain, usually the option or value at
        // fault.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("mentions");
        // The temporary directory itself serves as the "password file a folder" case.
        const QString dir = m_dir.path();
        QTest::newRow("unknown option") << QStringList { "--frobnicate" } << "frobnicate";
        QTest::newRow("password on the command line")
            << QStringList { "--password", "secret" } << "password";
        QTest::newRow("stray argument") << QStringList { "India:1" } << "India:1";
        QTest::newRow("missing value") << QStringList { "--room" } << "--room";
        QTest::newRow("empty room") << QStringList { "--room", "" } << "--room";
        QTest::newRow("empty data folder") << QStringList { "--data-dir", "" } << "--data-dir";
        QTest::newRow("bad login port")
            << QStringList { "--login-server", "localhost:70000" } << "--login-server";
        QTest::newRow("bad chat port")
            << QStringList { "--chat-server", "localhost:x" } << "--chat-server";
        QTest::newRow("unknown mode") << QStringList { "--mode", "chatty" } << "chatty";
        QTest::newRow("negative send rate") << QStringList { "--send-rate", "-1" } << "--send-rate";
        QTest::newRow("send burst not a number")
            << QStringList { "--send-burst", "many" } << "--send-burst";
        QTest::newRow("pm limit with a fraction")
            << QStringList { "--pm-limit", "1.5" } << "--pm-limit";
        QTest::newRow("password file missing")
            << QStringList { "--user", "bot", "--password-file", dir + "/none" } << "none";
        QTest::newRow("password file a folder")
            << QStringList { "--user", "bot", "--password-file", dir } << "password file";
        // Both checks run with no YCHT_PASSWORD (an empty environment in process, a removed
        // variable in the child), so --user has no password source.
        QTest::newRow("user without password") << QStringList { "--user", "bot" } << "password";
        // Read no further than a line's bound: an endless file ends in an error, not in memory.
        QTest::newRow("password file endless")
            << QStringList { "--user", "bot", "--password-file", "/dev/zero" } << "1024 bytes";
        // One byte over the 1024-byte bound that the password rows accept.
        QTest::newRow("password line over 1024 bytes") << QStringList { "--user", "bot",
            "--password-file", writeFile(QStringLiteral("long"), QByteArray(1025, 'x') + '\n') }
                                                       << "1024 bytes";
        QTest::newRow("empty user") << QStringList { "--user", "" } << "--user";
    }
    void badCommandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, mentions);

        QString error;
        // The same arguments are checked twice: first in process, then in a child, whose error
        // line must equal "natterly: " followed by the exact in-process message.
        parseOptions(QStringList { Program } + arguments, &error, QProcessEnvironment());
        QVERIFY(!error.isEmpty());
        // The error must fit on one line, so that the child writes exactly one line.
        QVERIFY(!error.contains(QLatin1Char('\n')));
        QVERIFY2(error.contains(mentions), qPrintable(error));

        QTemporaryDir home;
        // The program name is left out here, because QProcess supplies it to the child.
        const Finished run = runNatterly(arguments, childEnvironment(home.path()));
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.out.isEmpty());
        // Exactly one line break, and it comes at the end, so the whole report is one line.
        QCOMPARE(run.err.count('\n'), 1);
        QVERIFY(run.err.endsWith('\n'));
        // Trimming removes the final line break before comparing with the in-process text.
        QCOMPARE(QString::fromLocal8Bit(run.err.trimmed()), QStringLiteral("natterly: ") + error);
        // Nothing was started: no settings stored, no data folder made.
        QVERIFY(QDir(home.path()).isEmpty());
    }

    void programHelpAndVersion()
    {
        QTemporaryDir home;
        const Finished help
            = runNatterly({ QStringLiteral("--help") }, childEnvironment(home.path()));
        QCOMPARE(help.exitCode, 0);
        // The help text must name every long option, go to standard output, exit with 0 and leave
        // standard error empty.
        for (const char *option : { "--data-dir", "--login-server", "--chat-server", "--user",
                 "--password-file", "--room", "--mode", "--headless", "--reconnect", "--send-rate",
                 "--send-burst", "--pm-limit", "--version" })
            QVERIFY2(help.out.contains(option), option);
        QVERIFY(help.err.isEmpty());

        const Finished version
            = runNatterly({ QStringLiteral("--version") }, childEnvironment(home.path()));
        QCOMPARE(version.exitCode, 0);
        // The exact bytes, including the trailing line break.
        QCOMPARE(version.out, QByteArray("Natterly2 2.00\n"));
        // Both runs used the same home, and neither created anything in it.
        QVERIFY(QDir(home.path()).isEmpty());
    }

    // A data folder that cannot be made is reported like a bad option.
    void unusableDataFolder()
    {
        // A plain file used as the parent makes file + "/data" impossible to create as a folder,
        // even though option parsing accepts it.
        const QString file = writeFile(QStringLiteral("plain-file"), "x");
        QTemporaryDir home;
        const Finished run
            = runNatterly({ QStringLiteral("--data-dir"), file + QStringLiteral("/data") },
                childEnvironment(home.path()));
        // Reported with exit code 2 and a single line, like a parse error. Unlike badCommandLine,
        // standard output and home are not checked here.
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.err.count('\n'), 1);
        QVERIFY(run.err.startsWith("natterly: cannot create the data folder "));
    }

    void headless_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("headless");
        // Without --headless, the result depends on DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM
        // and on a -platform or --platform argument. An empty DISPLAY or QT_QPA_PLATFORM counts as
        // unset, and --headless overrides all of them.
        QTest::newRow("X display") << QStringList { "DISPLAY=:0" } << QStringList() << false;
        QTest::newRow("Wayland display")
            << QStringList { "WAYLAND_DISPLAY=wayland-0" } << QStringList() << false;
        QTest::newRow("display and --headless")
            << QStringList { "DISPLAY=:0" } << QStringList { "--headless" } << true;
        QTest::newRow("no display") << QStringList() << QStringList() << true;
        QTest::newRow("empty DISPLAY") << QStringList { "DISPLAY=" } << QStringList() << true;
        // A platform named on purpose gets the window on it, with or without a display.
        QTest::newRow("offscreen")
            << QStringList { "DISPLAY=:0", "QT_QPA_PLATFORM=offscreen" } << QStringList() << false;
        QTest::newRow("offscreen, no display")
            << QStringList { "QT_QPA_PLATFORM=offscreen" } << QStringList() << false;
        QTest::newRow("-platform, no display")
            << QStringList() << QStringList { "-platform", "offscreen" } << false;
        QTest::newRow("--platform, no display")
            << QStringList() << QStringList { "--platform", "vnc" } << false;
        QTest::newRow("empty QT_QPA_PLATFORM, no display")
            << QStringList { "QT_QPA_PLATFORM=" } << QStringList() << true;
        QTest::newRow("offscreen and --headless")
            << QStringList { "QT_QPA_PLATFORM=offscreen" } << QStringList { "--headless" } << true;
        QTest::newRow("-platform and --headless")
            << QStringList() << QStringList { "-platform", "offscreen", "--headless" } << true;
        QTest::newRow("GUI arguments and --headless")
            << QStringList { "DISPLAY=:0" } << QStringList { "-style", "fusion", "--headless" }
            << true;
        // Here "--headless" is the value of --room, not a flag, so the scan must step over option
        // values.
        QTest::newRow("a room named --headless")
            << QStringList { "DISPLAY=:0" } << QStringList { "--room", "--headless" } << false;
        // Looked at before the program reads its password: the file is left for that read (it
        // may be a pipe that can be read only once), so a file not there changes nothing here.
        QTest::newRow("password file not read")
            << QStringList { "DISPLAY=:0" }
            << QStringList { "--password-file", "/nonexistent", "--room", "--headless" } << false;
    }
    void headless()
    {
        QFETCH(QStringList, environment);
        QFETCH(QStringList, arguments);
        QFETCH(bool, headless);
        // headlessWanted takes the full argument list, including the program name, and an explicit
        // environment.
        QCOMPARE(headlessWanted(QStringList { Program } + arguments, environmentWith(environment)),
            headless);
    }

private:
    // Truncates any earlier file of the same name, so repeated rows can reuse one name. Returns
    // the path inside m_dir, or an empty string when the file cannot be opened.
    QString writeFile(const QString &name, const QByteArray &content)
    {
        QFile file(m_dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QString();
        file.write(content);
        return file.fileName();
    }

    // Data functions write files here too, so they must outlast the test functions that read them.
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(tst_NatterlyOptions)
#include "tst_natterlyoptions.moc"
