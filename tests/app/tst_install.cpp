/*
 * Installs the build once into a temporary prefix and checks the resulting tree. initTestCase runs
 * the cmake install step into m_prefix, and every later test reads that same prefix, so they all
 * depend on that install succeeding first. The checks cover the installed programs, shared files
 * that must match their sources byte for byte, desktop entry keys, and how Product resolves the
 * help page from a program folder. The last two tests start the installed natterly with per-user
 * folders redirected into a temporary home. One of them also starts ychtd and a ChatMember to get
 * a reply from the bot.
 */
#include "chat/wsock.h"
#include "core/product.h"
#include "tests/support/chatmember.h"
#include "tests/support/ychtdoutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Timeout in milliseconds (60 s), used by each process wait, polling loop and helper call below.
constexpr int Patience = 60000;

// A missing or unreadable file gives an empty array, the same as an empty file.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_Install : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // m_prefix is created when the object is built; stop here if no temporary folder could be
        // made.
        QVERIFY(m_prefix.isValid());
        QProcess install;
        // Merging stdout and stderr lets the failure message below show all of cmake's output.
        install.setProcessChannelMode(QProcess::MergedChannels);
        // CMAKE_PATH, BUILD_DIR and SOURCE_DIR are macros expanding to string literals, which is
        // why they can sit inside QStringLiteral.
        install.start(QStringLiteral(CMAKE_PATH),
            { QStringLiteral("--install"), QStringLiteral(BUILD_DIR), QStringLiteral("--prefix"),
                m_prefix.path() });
        // Returns false both on timeout and when cmake could not be started at all.
        QVERIFY(install.waitForFinished(Patience));
        // Both checks are needed, because after a crash the exit code means nothing.
        QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
            install.readAll().constData());
    }

    void programs_data()
    {
        // Each row below runs programs() once with its name.
        QTest::addColumn<QString>("name");
        QTest::newRow("natterly") << "natterly";
        QTest::newRow("ychtd") << "ychtd";
        QTest::newRow("ycht-client") << "ycht-client";
    }
    void programs()
    {
        QFETCH(QString, name);
        const QFileInfo program(m_prefix.filePath(QStringLiteral("bin/") + name));
        // isFile rejects a directory of the same name, and isExecutable then checks the permission
        // bits.
        QVERIFY(program.isFile());
        QVERIFY(program.isExecutable());
    }

    void sharedFiles_data()
    {
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QString>("source");
        QTest::newRow("help page") << "share/natterly/natterly-help.html"
                                   << "app/natterly-help.html";
        QTest::newRow("desktop entry") << "share/applications/natterly.desktop"
                                       << "app/natterly.desktop";
        QTest::newRow("icon") << "share/icons/hicolor/64x64/apps/natterly.png"
                              << "app/natterly.png";
        QTest::newRow("starter training") << "share/natterly/Data.xml"
                                          << "app/Data.xml";
    }
    void sharedFiles()
    {
        QFETCH(QString, installed);
        QFETCH(QString, source);
        const QByteArray copy = contents(m_prefix.filePath(installed));
        // Without this check, a file missing from both places would pass, since both sides read as
        // empty.
        QVERIFY(!copy.isEmpty());
        QCOMPARE(copy, contents(QStringLiteral(SOURCE_DIR "/") + source));
    }

    // The menu entry starts the installed program with its icon.
    void desktopEntry()
    {
        // The desktop entry is parsed as INI, with its keys under the "Desktop Entry" group.
        QSettings entry(m_prefix.filePath(QStringLiteral("share/applications/natterly.desktop")),
            QSettings::IniFormat);
        entry.beginGroup(QStringLiteral("Desktop Entry"));
        QCOMPARE(entry.value(QStringLiteral("Type")).toString(), QStringLiteral("Application"));
        // Exec and Icon are bare names rather than paths.
        QCOMPARE(entry.value(QStringLiteral("Exec")).toString(), QStringLiteral("natterly"));
        QCOMPARE(entry.value(QStringLiteral("Icon")).toString(), QStringLiteral("natterly"));
        QVERIFY(!entry.value(QStringLiteral("Name")).toString().isEmpty());
    }

    // Quick Help finds the page beside the program first, else in the installed share folder.
    void helpPage()
    {
        const QString bin = m_prefix.filePath(QStringLiteral("bin"));
        const QString installed
            = m_prefix.filePath(QStringLiteral("share/natterly/natterly-help.html"));
        // From bin with no page beside it, the expected result is the share folder, which is a
        // sibling of bin under the prefix.
        QCOMPARE(Product::helpFilePath(bin), installed);
        QVERIFY(Product::runsInstalled(bin));

        const QString build = QStringLiteral(BUILD_DIR "/app");
        QCOMPARE(Product::helpFilePath(build), build + QStringLiteral("/natterly-help.html"));
        // The build folder does not count as an installed run even though it holds the program.
        QVERIFY(!Product::runsInstalled(build));

        // Neither: the name beside the program, which opens nothing.
        QTemporaryDir elsewhere;
        // With no page anywhere, the result is still the path beside the program rather than an
        // empty string, so callers must check that the file exists.
        QCOMPARE(Product::helpFilePath(elsewhere.path()),
            elsewhere.path() + QStringLiteral("/natterly-help.html"));
        QVERIFY(!Product::runsInstalled(elsewhere.path()));
    }

    // The installed program runs, and keeps its files in the per-user data folder even where
    // it could write beside itself.
    void installedProgramRuns()
    {
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the program start without any display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Pointing the XDG folders into the temporary home keeps the test away from real user
        // files and lets the check near the end find data/Natterly2.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        const QString program = m_prefix.filePath(QStringLiteral("bin/natterly"));

        QProcess version;
        version.setProcessEnvironment(env);
        version.start(program, { QStringLiteral("--version") });
        QVERIFY(version.waitForFinished(Patience));
        QCOMPARE(version.exitCode(), 0);
        // Exact match, including the trailing newline.
        QCOMPARE(version.readAllStandardOutput(), QByteArray("Natterly2 2.00\n"));

        QProcess bot;
        bot.setProcessEnvironment(env);
        bot.start(program, { QStringLiteral("--headless") });
        QByteArray out;
        // Polls until the status line appears or the process exits early; a crash is then caught
        // by the exit checks that follow.
        QVERIFY(QTest::qWaitFor(
            [&] {
                out += bot.readAllStandardOutput();
                return out.contains(" status: Not Connected\n")
                    || bot.state() == QProcess::NotRunning;
            },
            Patience));
        // Expecting a normal exit with code 0 means the program must shut down cleanly when asked
        // to terminate.
        bot.terminate();
        QVERIFY(bot.waitForFinished(Patience));
        QCOMPARE(bot.exitStatus(), QProcess::NormalExit);
        QCOMPARE(bot.exitCode(), 0);
        QVERIFY(QFileInfo(home.filePath(QStringLiteral("data/Natterly2"))).isDir());
        // QDir sorts by name by default, so the list compares in this order, and any file the
        // program wrote into bin would break the match.
        const QStringList inBin = QDir(m_prefix.filePath(QStringLiteral("bin")))
                                      .entryList(QDir::Files | QDir::NoDotAndDotDot);
        QCOMPARE(inBin,
            (QStringList { QStringLiteral("natterly"), QStringLiteral("ycht-client"),
                QStringLiteral("ychtd") }));
    }

    // A first start of the installed bot copies the starter training file into the per-user data
    // folder and answers from it; a training file already there is never replaced.
    void firstStartAnswersFromTheStarterTraining()
    {
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Unlike the previous test, the display and platform variables are removed, so headless
        // mode must run with no display and no platform override.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        // The bot's password is given here, the same one alice logs in with.
        env.insert(QStringLiteral("YCHT_PASSWORD"), QStringLiteral("pw"));
        const QString bin = m_prefix.filePath(QStringLiteral("bin/"));

        QProcess server;
        const QStringList lines = startYchtd(server, bin + QStringLiteral("ychtd"), {}, Patience);
        // ychtd is expected to print its login listener first and its chat listener second.
        QVERIFY(lines.size() == 2 && lines.at(0).startsWith(QLatin1String("login "))
            && lines.at(1).startsWith(QLatin1String("chat ")));
        const QString login = listenerAddress(lines.at(0));
        const QString chat = listenerAddress(lines.at(1));

        ChatMember alice(login, chat, QStringLiteral("alice"), QStringLiteral("pw"));
        QVERIFY(alice.logInAndJoin(QStringLiteral("Lounge"), Patience));

        QProcess bot;
        bot.setProcessEnvironment(env);
        bot.start(bin + QStringLiteral("natterly"),
            { QStringLiteral("--headless"), QStringLiteral("--user"), QStringLiteral("natterlybot"),
                QStringLiteral("--login-server"), login, QStringLiteral("--chat-server"), chat,
                QStringLiteral("--room"), QStringLiteral("Lounge"), QStringLiteral("--mode"),
                QStringLiteral("conversation") });
        // Each entry in entered is the argument list of one room-entry event, so this waits until
        // alice sees the bot join.
        QTRY_VERIFY_WITH_TIMEOUT(
            alice.entered.contains(QVariantList { QStringLiteral("natterlybot") }), Patience);
        const QString training = home.filePath(QStringLiteral("data/Natterly2/Data.xml"));
        // On first start the training file is copied unchanged from the source tree.
        QCOMPARE(contents(training), contents(QStringLiteral(SOURCE_DIR "/app/Data.xml")));

        alice.client.ychtSendPrivateMessage(
            QStringLiteral("natterlybot"), QStringLiteral("where do you live"));
        QTRY_VERIFY_WITH_TIMEOUT(!alice.pms.isEmpty(), Patience);
        // The reply must come from the starter training that was just copied.
        QCOMPARE(alice.pms.constFirst(),
            (QVariantList { QStringLiteral("natterlybot"),
                QStringLiteral("Right here in this room, most of the day :)") }));
        bot.terminate();
        QVERIFY(bot.waitForFinished(Patience));
        QCOMPARE(bot.exitCode(), 0);

        // The operator's own training file stays as it is at the next start.
        QFile own(training);
        // The answer is replaced with a different one, so a file overwritten at the next start
        // would no longer match.
        QVERIFY(own.open(QIODevice::WriteOnly | QIODevice::Truncate));
        own.write("<XML>\n<Entry><Message>where do you live</Message><Response1>far away"
                  "</Response1><Response2></Response2><Response3></Response3></Entry>\n</XML>\n");
        own.close();
        const QByteArray before = contents(training);
        QProcess again;
        again.setProcessEnvironment(env);
        // No server options are given, so this start only needs to reach Not Connected, after any
        // copy step.
        again.start(bin + QStringLiteral("natterly"), { QStringLiteral("--headless") });
        QByteArray out;
        QVERIFY(QTest::qWaitFor(
            [&] {
                out += again.readAllStandardOutput();
                return out.contains(" status: Not Connected\n")
                    || again.state() == QProcess::NotRunning;
            },
            Patience));
        again.terminate();
        QVERIFY(again.waitForFinished(Patience));
        QCOMPARE(again.exitCode(), 0);
        // The file must be byte-identical to what was written above.
        QCOMPARE(contents(training), before);

        // The server is stopped last, and its exit is not checked.
        server.terminate();
        server.waitForFinished(Patience);
    }

private:
    // Shared by all tests and deleted with its contents when the test object is destroyed.
    QTemporaryDir m_prefix;
};

// The test runs under a core application with no GUI; only the programs it starts use a platform
// plugin.
QTEST_GUILESS_MAIN(tst_Install)
#include "tst_install.moc"
