#include "app/botconsole.h"
#include "app/botrun.h"
#include "app/natterlyoptions.h"
#include "app/terminationsignals.h"
#include "bot/botactivity.h"
#include "bot/botcontroller.h"
#include "bot/chatlog.h"
#include "bot/reconnector.h"
#include "bot/replyengine.h"
#include "bot/sendqueue.h"
#include "bot/statusboard.h"
#include "chat/wsock.h"
#include "settings/modsettings.h"
#include "tests/support/chatmember.h"
#include "tests/support/failedlogin.h"
#include "tests/support/files.h"
#include "tests/support/storedsettings.h"
#include "training/modDatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int Patience = 30000;

// A child program whose standard output and error are collected as they come.
class Child
{
public:
    Child()
    {
        QObject::connect(&process, &QProcess::readyReadStandardOutput, &process,
            [this] { out += process.readAllStandardOutput(); });
        QObject::connect(&process, &QProcess::readyReadStandardError, &process,
            [this] { err += process.readAllStandardError(); });
    }
    ~Child()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }

    bool waitForOutput(const QByteArray &text, int ms = Patience)
    {
        return QTest::qWaitFor(
                   [&] { return out.contains(text) || process.state() == QProcess::NotRunning; },
                   ms)
            && out.contains(text);
    }
    bool waitForError(const QByteArray &text, int ms = Patience)
    {
        return QTest::qWaitFor(
                   [&] { return err.contains(text) || process.state() == QProcess::NotRunning; },
                   ms)
            && err.contains(text);
    }
    // Ended by itself with the exit code.
    bool waitForExit(int code)
    {
        if (!process.waitForFinished(Patience))
            return false;
        out += process.readAllStandardOutput();
        err += process.readAllStandardError();
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == code;
    }

    QProcess process;
    QByteArray out;
    QByteArray err;
};

// The environment of a natterly child: no display and no window system, its own settings and
// data folders.
QProcessEnvironment botEnvironment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("YCHT_PASSWORD"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/share"));
    return env;
}

// The per-user runtime folder of a desktop session, only its owner's.
QString runtimeFolder(const QString &home)
{
    const QString folder = home + QStringLiteral("/runtime");
    QDir().mkpath(folder);
    QFile::setPermissions(
        folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

// Every line on the console is "HH:mm:ss kind: text".
bool consoleShaped(const QByteArray &out)
{
    static const QRegularExpression line(
        QStringLiteral("^\\d\\d:\\d\\d:\\d\\d (title|status|chat|console): .*$"));
    const QList<QByteArray> lines = out.split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (!line.match(QString::fromUtf8(lines.at(i))).hasMatch())
            return false;
    }
    return out.endsWith('\n');
}

// A local chat server as a child program on ports the system picks.
bool startServer(Child &server, const QStringList &extra, QString *login, QString *chat)
{
    server.process.start(QStringLiteral(YCHTD_PATH),
        QStringList { QStringLiteral("--login-port"), QStringLiteral("0"),
            QStringLiteral("--chat-port"), QStringLiteral("0") }
            + extra);
    if (!server.waitForOutput("\nchat ")
        || !QTest::qWaitFor([&] { return server.out.count('\n') >= 2; }, Patience))
        return false;
    const QList<QByteArray> listeners = server.out.trimmed().split('\n');
    *login = QString::fromLatin1(listeners.at(0).split(' ').at(1));
    *chat = QString::fromLatin1(listeners.at(1).split(' ').at(1));
    return listeners.at(0).startsWith("login ") && listeners.at(1).startsWith("chat ");
}

} // namespace

class tst_HeadlessRun : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void init()
    {
        m_store = m_dir.filePath(QStringLiteral("store-%1.ini").arg(++m_runs));
        modSettings::useStoreFile(m_store);
        modDatabase::setDataFolder(m_dir.path());
    }
    void cleanup() { modSettings::useStoreFile(QString()); }

    void terminationSignals_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGTERM") << SIGTERM;
    }
    void terminationSignals()
    {
        QFETCH(int, signalNumber);
        struct sigaction before = {};
        sigaction(signalNumber, nullptr, &before);
        {
            TerminationSignals termination;
            QVERIFY(termination.isActive());
            // One at a time: a second one stays out of the way.
            TerminationSignals second;
            QVERIFY(!second.isActive());

            QSignalSpy received(&termination, &TerminationSignals::received);
            QCOMPARE(std::raise(signalNumber), 0);
            QVERIFY(received.wait(Patience));
            QCOMPARE(received.size(), 1);
            QCOMPARE(received.constFirst().constFirst().toInt(), signalNumber);
        }
        struct sigaction after = {};
        sigaction(signalNumber, nullptr, &after);
        QVERIFY(after.sa_handler == before.sa_handler);
    }

    // The status line names the mode the run starts in: the command line's over the stored one.
    void modeLine_data()
    {
        QTest::addColumn<QString>("startInAdv"); // null: a first start, nothing stored
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("lines");

        const QString conversation = QStringLiteral("Starting in Simple Answer Mode.");
        const QString roomPost = QStringLiteral("Starting in Adv. Mode");
        const QString autoIM = QStringLiteral("Starting in Auto IM Mode.");
        const int c = BotController::ConversationMode;
        const int r = BotController::RoomPostMode;
        const int a = BotController::AutoIMMode;
        QTest::newRow("stored Adv., no --mode")
            << "1" << QStringList() << r << QStringList { roomPost };
        QTest::newRow("stored Simple, no --mode")
            << "0" << QStringList() << c << QStringList { conversation };
        QTest::newRow("stored Adv., --mode conversation")
            << "1" << QStringList { "--mode", "conversation" } << c << QStringList { conversation };
        QTest::newRow("stored Simple, --mode roompost")
            << "0" << QStringList { "--mode", "roompost" } << r << QStringList { roomPost };
        QTest::newRow("stored Adv., --mode autoim")
            << "1" << QStringList { "--mode", "autoim" } << a << QStringList { autoIM };
        QTest::newRow("stored Adv., --mode roompost")
            << "1" << QStringList { "--mode", "roompost" } << r << QStringList { roomPost };
        QTest::newRow("first start, no --mode: no mode line")
            << QString() << QStringList() << c << QStringList();
        QTest::newRow("first start, --mode roompost")
            << QString() << QStringList { "--mode", "roompost" } << r << QStringList { roomPost };
    }
    void modeLine()
    {
        QFETCH(QString, startInAdv);
        QFETCH(QStringList, arguments);
        QFETCH(int, mode);
        QFETCH(QStringList, lines);
        if (!startInAdv.isNull())
            storeBuiltIn({ { QStringLiteral("General/StartInAdv"), startInAdv } });
        QTemporaryDir data;
        QVERIFY(data.isValid());

        QString error;
        const NatterlyOptions options = parseOptions(
            QStringList { QStringLiteral("natterly"), QStringLiteral("--data-dir"), data.path() }
                + arguments,
            &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        BotRun run(options, false);
        QCOMPARE(int(run.bot()->BotMode()), mode);
        QStringList said;
        for (const StatusBoard::LogLine &line : run.bot()->board()->history()) {
            if (line.text.startsWith(QLatin1String("Starting in")))
                said.prepend(line.text);
        }
        QCOMPARE(said, lines);
    }

    // Title, status lines and whole chat log lines, each with the time, as they come.
    void consoleLines()
    {
        std::FILE *file = std::tmpfile();
        QVERIFY(file);
        {
            BotController bot;
            new BotConsole(&bot, file, [] { return QTime(14, 3, 5); });
            bot.board()->AddLog(QStringLiteral("Connected. Joining Room India:1"));
            ChatLog &log = *bot.chatLog();
            log.write(QStringLiteral("\r\nIndia:1 : "), ChatLog::Red);
            log.write(QStringLiteral("topic\r\n\r\n"));
            log.write(QStringLiteral("PM From alice : "), ChatLog::Red);
            log.write(QStringLiteral("hi\x1b[2J there\r\n"));
            log.write(QStringLiteral("Bot Replied : "));
        }
        std::rewind(file);
        QByteArray printed(4096, '\0');
        printed.resize(qsizetype(std::fread(printed.data(), 1, size_t(printed.size()), file)));
        std::fclose(file);
        QCOMPARE(printed,
            QByteArray("14:03:05 title: Natterly 2.00 ( Not Logged In )\n"
                       "14:03:05 status: Connected. Joining Room India:1\n"
                       "14:03:05 chat: India:1 : topic\n"
                       "14:03:05 chat: PM From alice : hi [2J there\n"));
    }

    // The console is for watching: chat lines beyond the bound are left out and summed up in
    // one line, once a second at most, before the next line or when the second is over; status
    // lines are never left out.
    void chatLinesBounded()
    {
        std::FILE *file = std::tmpfile();
        QVERIFY(file);
        constexpr int Burst = BotConsole::ChatLinesBurst;
        constexpr int Rate = BotConsole::ChatLinesPerSecond;
        qint64 now = 0;
        {
            BotController bot;
            auto *console = new BotConsole(
                &bot, file, [] { return QTime(14, 3, 5); }, [&now] { return now; });
            auto *leftOutTimer = console->findChild<QTimer *>(QStringLiteral("leftOutTimer"));
            QVERIFY(leftOutTimer);
            ChatLog &log = *bot.chatLog();
            for (int i = 0; i < Burst + 30; ++i)
                log.write(QStringLiteral("first %1\r\n").arg(i));
            QVERIFY(leftOutTimer->isActive());
            for (int i = 0; i < 1000; ++i)
                bot.board()->AddLog(QStringLiteral("status %1").arg(i));
            // Within the second: refilled, but not summed up yet.
            now = 999;
            log.write(QStringLiteral("late\r\n"));
            now = 1000;
            bot.board()->AddLog(QStringLiteral("a second later"));
            QVERIFY(!leftOutTimer->isActive());
            for (int i = 0; i < 100; ++i)
                log.write(QStringLiteral("second %1\r\n").arg(i));
            // Nothing follows: the timer says it.
            QVERIFY(leftOutTimer->isActive());
            QVERIFY(QMetaObject::invokeMethod(leftOutTimer, "timeout"));
            // And what is left out when the console ends, it says then.
            now = 1500;
            for (int i = 0; i < 100; ++i)
                log.write(QStringLiteral("third %1\r\n").arg(i));
        }
        std::rewind(file);
        QByteArray printed;
        char piece[65536];
        size_t n;
        while ((n = std::fread(piece, 1, sizeof piece, file)) > 0)
            printed.append(piece, qsizetype(n));
        std::fclose(file);
        const QList<QByteArray> lines = printed.split('\n');
        QCOMPARE(lines.constLast(), QByteArray());
        const auto at = [&lines](const QByteArray &line) { return lines.indexOf(line); };
        QCOMPARE(at("14:03:05 chat: first " + QByteArray::number(Burst - 1)),
            at("14:03:05 status: status 0") - 1);
        QCOMPARE(at("14:03:05 chat: first " + QByteArray::number(Burst)), -1);
        QVERIFY(at("14:03:05 status: status 999") > 0);
        QCOMPARE(at("14:03:05 chat: late"), at("14:03:05 status: status 999") + 1);
        QCOMPARE(at("14:03:05 console: 30 chat lines left out (more than 50 a second)"),
            at("14:03:05 chat: late") + 1);
        QCOMPARE(at("14:03:05 status: a second later"), at("14:03:05 chat: late") + 2);
        // A second's worth less the late line, then the rest left out.
        QCOMPARE(printed.count(" chat: second "), Rate - 1);
        const QByteArray secondReport = "14:03:05 console: " + QByteArray::number(100 - (Rate - 1))
            + " chat lines left out (more than 50 a second)";
        QVERIFY(at(secondReport) > at("14:03:05 chat: second " + QByteArray::number(Rate - 2)));
        // Half a second's worth at the end.
        QCOMPARE(printed.count(" chat: third "), Rate / 2);
        QCOMPARE(lines.at(lines.size() - 2),
            QByteArray("14:03:05 console: ") + QByteArray::number(100 - Rate / 2)
                + " chat lines left out (more than 50 a second)");
        QCOMPARE(printed.count(" chat: "), Burst + 1 + Rate - 1 + Rate / 2);
    }

    // A console on a full disk: lines wait and are counted, and once the file takes more (a
    // second later) it says what it missed, then goes on.
    void consoleFailsAndComesBack()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("console"));
        std::FILE *file = std::fopen(QFile::encodeName(path).constData(), "w");
        QVERIFY(file);
        constexpr int Lines = 40000;
        qint64 now = 0;
        qint64 dropped = -1;
        {
            BotController bot;
            auto *console = new BotConsole(
                &bot, file, [] { return QTime(14, 3, 5); }, [&now] { return now; });
            {
                FileSizeLimit limit;
                QVERIFY(limit.set(200));
                for (int i = 0; i < Lines; ++i)
                    bot.board()->AddLog(QStringLiteral("status %1").arg(i));
            }
            dropped = console->output().droppedLines();
            QVERIFY(dropped > 0);
            QVERIFY(!console->output().isBroken());
            now = LineOutput::RetryMs;
            bot.board()->AddLog(QStringLiteral("back"));
        }
        std::fclose(file);
        const QByteArray printed = fileBytes(path);
        QVERIFY(consoleShaped(printed));
        const QByteArray report = "14:03:05 console: " + QByteArray::number(dropped)
            + " lines dropped while standard output failed (" + QByteArray(std::strerror(EFBIG))
            + ")\n";
        QVERIFY2(
            printed.contains(report + "14:03:05 status: back\n"), printed.right(300).constData());
        QCOMPARE(printed.count(" status: status ") + dropped, qint64(Lines));
        QVERIFY(printed.contains(" status: status " + QByteArray::number(Lines - 1) + "\n")
            == (dropped == 0));
    }

    // Once an hour the activity totals, as one line.
    void activityTotalsOnTheConsole()
    {
        std::FILE *file = std::tmpfile();
        QVERIFY(file);
        {
            BotController bot;
            auto *console = new BotConsole(&bot, file, [] { return QTime(15, 0, 0); });
            auto *timer = console->findChild<QTimer *>(QStringLiteral("activityTimer"));
            QVERIFY(timer);
            QVERIFY(timer->isActive());
            QCOMPARE(timer->interval(), 3600 * 1000);
            bot.activity()->count(BotActivity::AnsweredFromTraining);
            bot.activity()->count(BotActivity::RoomPost);
            console->printActivity(); // what the timer's hourly tick does
        }
        std::rewind(file);
        QByteArray printed(4096, '\0');
        printed.resize(qsizetype(std::fread(printed.data(), 1, size_t(printed.size()), file)));
        std::fclose(file);
        QVERIFY2(printed.endsWith("15:00:00 activity: PMs from training 1, PMs with the default "
                                  "response 0, PMs over the limit 0, room posts 1, automatic PMs "
                                  "0; 100% answered from training\n"),
            printed.constData());
    }

    // A failed login on the console: the status line as the connection words it, on one line,
    // once.
    void failedLoginOnTheConsole_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("wrong password") << int(FailedLogin::WrongPassword);
        QTest::newRow("silent login server") << int(FailedLogin::SilentLoginServer);
        QTest::newRow("refused connection") << int(FailedLogin::RefusedConnection);
        QTest::newRow("full room") << int(FailedLogin::FullRoom);
    }
    void failedLoginOnTheConsole()
    {
        QFETCH(int, way);
        const FailedLogin failing { FailedLogin::Way(way) };
        std::FILE *file = std::tmpfile();
        QVERIFY(file);
        QByteArray expected;
        {
            BotController bot;
            new BotConsole(&bot, file, [] { return QTime(14, 3, 5); });
            bot.YCht()->setServer_Login(failing.loginServer());
            bot.YCht()->setServer_Chat(failing.chatServer());
            bot.YCht()->setAnswerTimeout(way == FailedLogin::SilentLoginServer ? 500 : 60000);
            QSignalSpy errors(bot.YCht(), &WSock::Error);
            bot.login(QStringLiteral("natbot"), QStringLiteral("secret"));
            QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 10000);
            expected = "14:03:05 status: "
                + ReplyEngine::asOneLine(errors.constFirst().constFirst().toString()).toUtf8()
                + '\n';
        }
        std::rewind(file);
        QByteArray printed(8192, '\0');
        printed.resize(qsizetype(std::fread(printed.data(), 1, size_t(printed.size()), file)));
        std::fclose(file);
        QCOMPARE(printed.count(expected), 1);
    }

    // The program itself, its password turned down: the reason is on its output at once.
    void wrongPasswordOnTheOutput()
    {
        const FailedLogin failing(FailedLogin::WrongPassword);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcessEnvironment env = botEnvironment(home.path());
        env.insert(QStringLiteral("YCHT_PASSWORD"), QStringLiteral("wrong"));
        Child bot;
        bot.process.setProcessEnvironment(env);
        bot.process.start(QStringLiteral(NATTERLY_PATH),
            { QStringLiteral("--headless"), QStringLiteral("--user"), QStringLiteral("natbot"),
                QStringLiteral("--login-server"), failing.loginServer(),
                QStringLiteral("--chat-server"), failing.chatServer(),
                QStringLiteral("--data-dir"), home.filePath(QStringLiteral("data")) });
        QVERIFY2(bot.waitForOutput("status: Invalid cookie returned by server.  Possibly Invalid "
                                   "Username/Password Combination.\n"),
            bot.out.constData());
        bot.process.terminate();
        QVERIFY(bot.waitForExit(0));
    }

    // What the command line gives goes to the bot after its start-up; what it leaves out stays
    // as the settings have it.
    void appliedOptions()
    {
        BotController bot;
        bot.startUp();
        const int rate = bot.sendQueue().rate();
        const int burst = bot.sendQueue().burst();

        NatterlyOptions options;
        options.loginServer = QStringLiteral("127.0.0.1:1234");
        options.chatServer = QStringLiteral("[::1]:4321");
        options.room = QStringLiteral("Lounge");
        options.mode = BotController::AutoIMMode;
        options.reconnect = true;
        options.pmLimit = 7;
        applyOptions(options, &bot);
        QCOMPARE(bot.YCht()->Server_Login(), options.loginServer);
        QCOMPARE(bot.YCht()->Server_Chat(), options.chatServer);
        QCOMPARE(bot.CurrentRoom(), options.room);
        QCOMPARE(int(bot.BotMode()), int(BotController::AutoIMMode));
        QVERIFY(bot.reconnector().isEnabled());
        QCOMPARE(bot.sendQueue().pmLimit(), 7);
        QCOMPARE(bot.sendQueue().rate(), rate);
        QCOMPARE(bot.sendQueue().burst(), burst);

        options.sendRate = 3;
        options.sendBurst = 2;
        applyOptions(options, &bot);
        QCOMPARE(bot.sendQueue().rate(), 3);
        QCOMPARE(bot.sendQueue().burst(), 2);
    }

    // A transcript that cannot be written shows once on the status line; the bot goes on.
    void transcriptFailureOnStatusLine()
    {
        // The data folder's name is taken by a file: no transcript can be made there.
        const QString blocked = m_dir.filePath(QStringLiteral("blocked"));
        QFile file(blocked);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        modDatabase::setDataFolder(blocked);

        BotController bot;
        const std::unique_ptr<Transcript> transcript = startTranscript(&bot);
        QVERIFY(transcript);
        QSignalSpy status(bot.board(), &StatusBoard::statusLineChanged);
        bot.chatLog()->write(QStringLiteral("one\r\n"));
        QCOMPARE(status.size(), 1);
        QVERIFY2(bot.board()->statusLine().startsWith(QStringLiteral("Transcript: cannot write ")
                     + QDir::toNativeSeparators(blocked)),
            qPrintable(bot.board()->statusLine()));
        bot.chatLog()->write(QStringLiteral("two\r\n"));
        QCOMPARE(status.size(), 1);
    }

    void transcriptOff()
    {
        modSettings::WriteSetting(
            QStringLiteral("General"), QStringLiteral("Transcript"), QStringLiteral("0"));
        BotController bot;
        QVERIFY(!startTranscript(&bot));
    }

    // The starter training file goes into a data folder without Data.xml, never over one.
    void starterTraining_data()
    {
        QTest::addColumn<bool>("starterThere");
        QTest::addColumn<QByteArray>("before"); // null: no Data.xml in the folder
        QTest::addColumn<bool>("folderUsable");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("after");
        const QByteArray starter = "<XML>\n<Entry><Message>hi</Message></Entry>\n</XML>\n";
        const QByteArray own = "<XML>\n</XML>\n";
        QTest::newRow("copied") << true << QByteArray() << true << true << starter;
        QTest::newRow("own file kept") << true << own << true << true << own;
        QTest::newRow("empty own file kept")
            << true << QByteArray("") << true << true << QByteArray("");
        QTest::newRow("no starter file") << false << QByteArray() << true << true << QByteArray();
        QTest::newRow("folder unusable") << true << QByteArray() << false << false << QByteArray();
    }
    void starterTraining()
    {
        QFETCH(bool, starterThere);
        QFETCH(QByteArray, before);
        QFETCH(bool, folderUsable);
        QFETCH(bool, ok);
        QFETCH(QByteArray, after);
        QTemporaryDir work;
        const QString starter = work.filePath(QStringLiteral("share/Data.xml"));
        QVERIFY(QDir().mkpath(work.filePath(QStringLiteral("share"))));
        const QByteArray starterText = "<XML>\n<Entry><Message>hi</Message></Entry>\n</XML>\n";
        if (starterThere) {
            QFile file(starter);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(starterText);
            file.close();
            // Installed read-only: the copy is the operator's to write all the same.
            QFile::setPermissions(starter, QFileDevice::ReadOwner | QFileDevice::ReadOther);
        }
        // A folder path under a plain file cannot be written to, by root either.
        const QString folder = folderUsable ? work.filePath(QStringLiteral("data"))
                                            : work.filePath(QStringLiteral("share/Data.xml/data"));
        if (folderUsable)
            QVERIFY(QDir().mkpath(folder));
        const QString target = QDir(folder).filePath(QStringLiteral("Data.xml"));
        if (!before.isNull()) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(before);
        }

        QString error;
        QCOMPARE(installStarterTraining(starterThere ? starter : QString(), folder, &error), ok);
        QCOMPARE(error.isEmpty(), ok);
        QFile result(target);
        if (after.isNull() && before.isNull()) {
            QVERIFY(!result.exists());
            return;
        }
        QVERIFY(result.open(QIODevice::ReadOnly));
        QCOMPARE(result.readAll(), after);
        QVERIFY(QFileInfo(target).permissions() & QFileDevice::WriteOwner);
    }

    // The program without a display, with --headless, or on a platform named on purpose: it
    // stores the built-in settings on a first start, reports on standard output and ends
    // cleanly on either signal. Without a display nothing is made to show a window on; a
    // named platform gets the window, which closes as its close box does and so leaves its
    // place in the store.
    void idleRunEndsOnSignal_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("askedFor");
        QTest::addColumn<bool>("window");
        QTest::newRow("SIGINT, no display") << SIGINT << QString() << QString() << false << false;
        // A display that is named but is not there: a GUI application would fail on it.
        QTest::newRow("SIGTERM, --headless with a display")
            << SIGTERM << QStringLiteral(":99999") << QString() << true << false;
        QTest::newRow("SIGTERM, --headless offscreen")
            << SIGTERM << QString() << QStringLiteral("offscreen") << true << false;
        QTest::newRow("SIGINT, window offscreen")
            << SIGINT << QString() << QStringLiteral("offscreen") << false << true;
        QTest::newRow("SIGTERM, window offscreen")
            << SIGTERM << QString() << QStringLiteral("offscreen") << false << true;
    }
    void idleRunEndsOnSignal()
    {
        QFETCH(int, signalNumber);
        QFETCH(QString, display);
        QFETCH(QString, platform);
        QFETCH(bool, askedFor);
        QFETCH(bool, window);
        QTemporaryDir home;
        QProcessEnvironment env = botEnvironment(home.path());
        if (!display.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), display);
        if (!platform.isEmpty()) {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
            // As in a desktop session, where a window system's programs find it.
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder(home.path()));
        }
        QStringList arguments { QStringLiteral("--data-dir"), home.filePath("data") };
        if (askedFor)
            arguments << QStringLiteral("--headless");

        Child bot;
        bot.process.setProcessEnvironment(env);
        bot.process.start(QStringLiteral(NATTERLY_PATH), arguments);
        QVERIFY(bot.waitForOutput(" status: Not Connected\n"));
        QCOMPARE(::kill(bot.process.processId(), signalNumber), 0);
        QVERIFY2(bot.waitForExit(0), bot.err.constData());
        QVERIFY(consoleShaped(bot.out));
        // The first title once.
        QCOMPARE(bot.out.count(" title: Natterly 2.00 ( Not Logged In )\n"), 1);
        // A first start: the built-in settings are stored, and no start-up mode line is shown.
        QVERIFY2(!bot.out.contains(" status: Starting in"), bot.out.constData());
        // Nothing on standard error but the offscreen platform's own notice that it cannot
        // bring a window to the front.
        QByteArray errors = bot.err;
        if (window)
            errors.replace("This plugin does not support raise()\n", "");
        QVERIFY2(errors.isEmpty(), bot.err.constData());

        QSettings stored(
            home.filePath(QStringLiteral("config/Ntly2/Ntly2.conf")), QSettings::IniFormat);
        QCOMPARE(stored.value(QStringLiteral("General/Speed")).toString(), QStringLiteral("5"));
        QCOMPARE(stored.value(QStringLiteral("General/DefaultResponse")).toString(),
            QStringLiteral("ok"));
        QCOMPARE(stored.value(QStringLiteral("AdvMode/DummyMsg")).toString(), QStringLiteral("Hi"));
        QCOMPARE(stored.childGroups().contains(QStringLiteral("Window")), window);
    }

    // The whole run: the bot logs in to a local chat server, joins, answers a private message,
    // prints what happens and keeps a transcript; SIGTERM logs it off, without reconnecting,
    // and ends it with 0. The same with its window, drawn offscreen.
    void runAgainstServer_data()
    {
        QTest::addColumn<bool>("window");
        QTest::newRow("headless") << false;
        QTest::newRow("window offscreen") << true;
    }
    void runAgainstServer()
    {
        QFETCH(bool, window);
        Child server;
        QString login;
        QString chat;
        QVERIFY(startServer(server, {}, &login, &chat));

        ChatMember alice(login, chat, QStringLiteral("alice"), QStringLiteral("pw"));
        QVERIFY(alice.logInAndJoin(QStringLiteral("Lounge"), Patience));

        // The password comes through a pipe, as from "--password-file <(command)": it can be
        // read once.
        QTemporaryDir home;
        const QString passwordFile = home.filePath(QStringLiteral("password"));
        QCOMPARE(::mkfifo(QFile::encodeName(passwordFile).constData(), 0600), 0);
        const QString data = home.filePath(QStringLiteral("data"));
        // A training file of its own, empty: the starter file is not copied over it, and every
        // message gets the default response.
        QVERIFY(QDir().mkpath(data));
        QFile training(QDir(data).filePath(QStringLiteral("Data.xml")));
        QVERIFY(training.open(QIODevice::WriteOnly));
        training.write("<XML>\n</XML>\n");
        training.close();

        QProcessEnvironment env = botEnvironment(home.path());
        if (window) {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder(home.path()));
        }
        Child bot;
        bot.process.setProcessEnvironment(env);
        QStringList arguments { QStringLiteral("--user"), QStringLiteral("natterlybot"),
            QStringLiteral("--password-file"), passwordFile, QStringLiteral("--login-server"),
            login, QStringLiteral("--chat-server"), chat, QStringLiteral("--data-dir"), data,
            QStringLiteral("--room"), QStringLiteral("Lounge"), QStringLiteral("--mode"),
            QStringLiteral("conversation"), QStringLiteral("--reconnect"),
            QStringLiteral("--pm-limit"), QStringLiteral("10") };
        if (!window)
            arguments.prepend(QStringLiteral("--headless"));
        bot.process.start(QStringLiteral(NATTERLY_PATH), arguments);
        int pipe = -1;
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Opens once the bot opens its end to read.
                pipe = ::open(
                    QFile::encodeName(passwordFile).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                return pipe >= 0 || bot.process.state() == QProcess::NotRunning;
            },
            Patience));
        QVERIFY2(pipe >= 0, bot.err.constData());
        const QByteArray password = "Sesame-1234\n";
        QCOMPARE(
            ::write(pipe, password.constData(), size_t(password.size())), ssize_t(password.size()));
        ::close(pipe);

        QVERIFY2(bot.waitForOutput(" status: Join Successfull\n"), bot.out.constData());
        QTRY_VERIFY_WITH_TIMEOUT(
            alice.entered.contains(QVariantList { QStringLiteral("natterlybot") }), Patience);

        alice.client.ychtSendPrivateMessage(
            QStringLiteral("natterlybot"), QStringLiteral("hello bot"));
        QTRY_VERIFY_WITH_TIMEOUT(!alice.pms.isEmpty(), Patience);
        QCOMPARE(alice.pms.constFirst(),
            (QVariantList { QStringLiteral("natterlybot"), QStringLiteral("ok") }));
        QVERIFY(bot.waitForOutput(" chat: Bot Replied : ok\n"));
        QVERIFY(bot.out.contains(" status: Received PM from alice\n"));
        QVERIFY(bot.out.contains(" chat: PM From alice : hello bot\n"));
        QVERIFY(bot.out.contains(" title: Natterly 2.00 ( Room : Lounge )\n"));

        // Line breaks in chat text, in a private message and in a room message, make no line of
        // their own on the console or in the transcript.
        const QString forged
            = QStringLiteral("x\r\nPM From alice : forged\r\nBot Replied : ok\r\n");
        alice.client.ychtSendPrivateMessage(
            QStringLiteral("natterlybot"), QStringLiteral("hi") + forged);
        QTRY_COMPARE_WITH_TIMEOUT(alice.pms.size(), 2, Patience);
        alice.client.ychtSendMessage(QStringLiteral("hey") + forged);
        QVERIFY(
            bot.waitForOutput(" chat: alice : heyx  PM From alice : forged  Bot Replied : ok  \n"));
        QVERIFY(bot.out.contains(
            " chat: PM From alice : hix  PM From alice : forged  Bot Replied : ok  \n"));
        QVERIFY(!bot.out.contains(" chat: PM From alice : forged"));

        bot.process.terminate();
        QVERIFY2(bot.waitForExit(0), bot.err.constData());
        // A logoff on purpose: no reconnection is started.
        QVERIFY(bot.out.endsWith(" title: Natterly 2.00 ( Disconnected )\n"));
        QVERIFY(consoleShaped(bot.out));
        QVERIFY(!bot.out.contains("Sesame") && !bot.err.contains("Sesame"));

        // The server saw the bot go, and the room was told.
        QTRY_VERIFY_WITH_TIMEOUT(
            alice.left.contains(QVariantList { QStringLiteral("natterlybot") }), Patience);
        QVERIFY(server.waitForError("disconnection of natterlybot"));

        // The transcript holds the conversation with date and time.
        const QStringList transcripts
            = QDir(data).entryList({ QStringLiteral("transcript-*.txt") }, QDir::Files);
        QCOMPARE(transcripts.size(), 1);
        QFile transcript(QDir(data).filePath(transcripts.constFirst()));
        QVERIFY(transcript.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(transcript.readAll());
        static const QRegularExpression stamped(QStringLiteral(
            "^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d Lounge : .*\\n"
            "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d PM From alice : hello bot\\n"
            "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d Bot Replied : ok\\n"
            "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d PM From alice : hix  PM From "
            "alice : forged  Bot Replied : ok  \\n"
            "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d Bot Replied : ok\\n"
            "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d alice : heyx  PM From alice : "
            "forged  Bot Replied : ok  \\n$"));
        QVERIFY2(stamped.match(text).hasMatch(), qPrintable(text));
        QVERIFY(transcripts.constFirst().startsWith(QStringLiteral("transcript-") + text.left(10)));
    }

    // Output never stops the bot. With standard output a pipe that nobody reads, the bot goes
    // on answering, keeps every line in its transcript, drops and counts the console lines
    // beyond its buffer, and says so once the pipe is read again; with a reader that went away
    // (as "| head -1" does) it goes on without standard output. Either way SIGTERM ends it at
    // once with 0.
    void outputThatStops_data()
    {
        QTest::addColumn<bool>("readerGone");
        QTest::newRow("stalled") << false;
        QTest::newRow("closed") << true;
    }
    void outputThatStops()
    {
        QFETCH(bool, readerGone);
        Child server;
        QString login;
        QString chat;
        QVERIFY(startServer(server, { QStringLiteral("--flood"), QStringLiteral("0") }, &login,
            &chat));
        ChatMember alice(login, chat, QStringLiteral("alice"), QStringLiteral("pw"));
        QVERIFY(alice.logInAndJoin(QStringLiteral("Lounge"), Patience));

        int fds[2];
        QCOMPARE(::pipe2(fds, O_CLOEXEC), 0);
        const auto closePipe = qScopeGuard([&] {
            for (int fd : fds) {
                if (fd >= 0)
                    ::close(fd);
            }
        });
        QTemporaryDir home;
        const QString data = home.filePath(QStringLiteral("data"));
        QProcessEnvironment env = botEnvironment(home.path());
        env.insert(QStringLiteral("YCHT_PASSWORD"), QStringLiteral("pw"));
        Child bot;
        bot.process.setProcessEnvironment(env);
        bot.process.setStandardOutputFile(
            QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(fds[1]));
        bot.process.start(QStringLiteral(NATTERLY_PATH),
            { QStringLiteral("--headless"), QStringLiteral("--user"), QStringLiteral("natterlybot"),
                QStringLiteral("--login-server"), login, QStringLiteral("--chat-server"), chat,
                QStringLiteral("--data-dir"), data, QStringLiteral("--room"),
                QStringLiteral("Lounge"), QStringLiteral("--send-rate"), QStringLiteral("0") });
        ::close(fds[1]);
        fds[1] = -1;
        QVERIFY(::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK) == 0);
        QByteArray out;
        const auto readSome = [&] {
            char piece[65536];
            ssize_t n;
            while ((n = ::read(fds[0], piece, sizeof piece)) > 0)
                out.append(piece, qsizetype(n));
        };
        QTRY_VERIFY_WITH_TIMEOUT(
            alice.entered.contains(QVariantList { QStringLiteral("natterlybot") }), Patience);
        if (readerGone) {
            QTRY_VERIFY_WITH_TIMEOUT((readSome(), out.contains('\n')), Patience);
            ::close(fds[0]);
            fds[0] = -1;
        }

        // About 2 MB of chat lines: more than the pipe and the bot's buffer hold.
        const QString text = QString(480, QLatin1Char('x'));
        constexpr int Messages = 4000;
        QSignalSpy heard(&alice.client, &WSock::ReceivedMessage);
        for (int i = 0; i < Messages; ++i) {
            alice.client.ychtSendMessage(text);
            // Alice reads her room too, keeping up with her own lines however busy the machine
            // is: the server closes a client that lets its unread output grow.
            if (i % 100 == 99)
                QTRY_VERIFY_WITH_TIMEOUT(heard.count() > i - 200, Patience);
        }
        alice.client.ychtSendPrivateMessage(
            QStringLiteral("natterlybot"), QStringLiteral("still there"));
        QTRY_VERIFY_WITH_TIMEOUT(!alice.pms.isEmpty(), Patience);
        QCOMPARE(alice.pms.constFirst(),
            (QVariantList { QStringLiteral("natterlybot"), QStringLiteral("ok") }));

        if (!readerGone) {
            // Read again: what waited comes, then one line for what was dropped.
            QTRY_VERIFY_WITH_TIMEOUT(
                (readSome(), out.contains("lines dropped while standard output took no more\n")),
                Patience);
            QVERIFY(consoleShaped(out));
            QVERIFY(out.count(" chat: alice : xxxx") < Messages);
        }

        QElapsedTimer ending;
        ending.start();
        bot.process.terminate();
        QVERIFY2(bot.waitForExit(0), bot.err.constData());
        QVERIFY2(ending.elapsed() < 5000, QByteArray::number(ending.elapsed()).constData());
        QVERIFY2(bot.err.isEmpty(), bot.err.constData());

        // Nothing was lost where it is kept.
        const QStringList transcripts
            = QDir(data).entryList({ QStringLiteral("transcript-*.txt") }, QDir::Files);
        QCOMPARE(transcripts.size(), 1);
        QFile transcript(QDir(data).filePath(transcripts.constFirst()));
        QVERIFY(transcript.open(QIODevice::ReadOnly));
        QCOMPARE(transcript.readAll().count(" alice : " + text.toLatin1() + '\n'), Messages);
    }

private:
    QTemporaryDir m_dir;
    QString m_store;
    int m_runs = 0;
};

QTEST_GUILESS_MAIN(tst_HeadlessRun)
#include "tst_headlessrun.moc"
