#include "bot/chatlog.h"
#include "bot/transcript.h"
#include "settings/modsettings.h"
#include "tests/support/files.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

enum Cause { DiskFull, SizeLimit, Folder };

QDateTime at(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

// Runs the event loop until it has nothing left to do (a wait in QTest polls instead).
void runEventLoop()
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

class tst_Transcript : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        m_now = at(2026, 12, 17, 14, 3, 5);
    }

    void chatLines_data()
    {
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("pending");
        QTest::newRow("one piece") << QStringList { "a\r\n" } << QStringList { "a" } << "";
        QTest::newRow("line in pieces") << QStringList { "PM From x : ", "hi", "\r\n" }
                                        << QStringList { "PM From x : hi" } << "";
        QTest::newRow("several lines in a piece") << QStringList { "\r\nroom : topic\r\n\r\n" }
                                                  << QStringList { "", "room : topic", "" } << "";
        QTest::newRow("break split over pieces")
            << QStringList { "a\r", "\nb" } << QStringList { "a" } << "b";
        QTest::newRow("lone breaks stay in the line")
            << QStringList { "a\nb\rc\r\n" } << QStringList { "a\nb\rc" } << "";
    }
    void chatLines()
    {
        QFETCH(QStringList, pieces);
        QFETCH(QStringList, lines);
        QFETCH(QString, pending);
        ChatLines cutter;
        QStringList got;
        for (const QString &piece : pieces)
            got += cutter.add(piece);
        QCOMPARE(got, lines);
        QCOMPARE(cutter.takePending(), pending);
        QCOMPARE(cutter.takePending(), QString());
    }

    void plainLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("plain");
        QTest::newRow("text") << "hello there"
                              << "hello there";
        QTest::newRow("line breaks") << "a\nb\rc"
                                     << "a b c";
        QTest::newRow("terminal escape") << "a\x1b[2Jb"
                                         << "a [2Jb";
        QTest::newRow("tab and bell") << "a\tb\x07"
                                      << "a b ";
        QTest::newRow("C1 control")
            << QLatin1String("a") + QChar(0x9B) + QLatin1String("31mb") << "a 31mb";
        QTest::newRow("line separator")
            << QLatin1String("a") + QChar(QChar::LineSeparator) + QLatin1String("b") << "a b";
        QTest::newRow("other scripts stay")
            << QString::fromUtf8("नमस्ते ☕") << QString::fromUtf8("नमस्ते ☕");
    }
    void plainLines()
    {
        QFETCH(QString, line);
        QFETCH(QString, plain);
        QCOMPARE(plainLine(line), plain);
    }

    // The chat log's lines, each with the date and time it was written, in UTF-8; blank lines
    // left out; a line is written once its line break has come.
    void linesWithDateAndTime()
    {
        ChatLog log;
        Transcript transcript(m_dir->path(), clock());
        transcript.follow(&log);

        log.write(QStringLiteral("\r\nIndia:1 : "), ChatLog::Red);
        log.write(QStringLiteral("Welcome\r\n\r\n"));
        log.write(QStringLiteral("PM From alice : "), ChatLog::Red);
        log.write(QString::fromUtf8("café ☕\r\n"), ChatLog::Black);
        m_now = m_now.addSecs(1);
        log.write(QStringLiteral("Bot Replied : "), ChatLog::Magenta);
        // Lines wait for the event loop to be idle.
        QCOMPARE(fileBytes(transcript.filePath()), QByteArray());
        runEventLoop();
        QCOMPARE(fileBytes(transcript.filePath()),
            QByteArray("2026-12-17 14:03:05 India:1 : Welcome\n"
                       "2026-12-17 14:03:05 PM From alice : caf\xc3\xa9 \xe2\x98\x95\n"));
        log.write(QStringLiteral("ok\r\n"), ChatLog::Black);
        transcript.flush();

        QCOMPARE(
            transcript.filePath(), m_dir->filePath(QStringLiteral("transcript-2026-12-17.txt")));
        QCOMPARE(fileBytes(transcript.filePath()),
            QByteArray("2026-12-17 14:03:05 India:1 : Welcome\n"
                       "2026-12-17 14:03:05 PM From alice : caf\xc3\xa9 \xe2\x98\x95\n"
                       "2026-12-17 14:03:06 Bot Replied : ok\n"));
        QVERIFY(!transcript.isFailing());
    }

    // What the window's log drops to keep within its bounds stays in the transcript.
    void keepsWhatTheLogDrops()
    {
        ChatLog log;
        log.setLineLimit(2);
        Transcript transcript(m_dir->path(), clock());
        transcript.follow(&log);
        for (int i = 0; i < 5; ++i)
            log.write(QStringLiteral("line %1\r\n").arg(i));
        QVERIFY(log.lineCount() <= 2);
        transcript.flush();
        QCOMPARE(fileBytes(transcript.filePath()).count('\n'), 5);
        QVERIFY(fileBytes(transcript.filePath()).startsWith("2026-12-17 14:03:05 line 0\n"));
    }

    // An existing file of the day is appended to, never emptied.
    void appends()
    {
        QFile existing(m_dir->filePath(QStringLiteral("transcript-2026-12-17.txt")));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("2026-12-17 09:00:00 earlier\n");
        existing.close();

        Transcript transcript(m_dir->path(), clock());
        transcript.addText(QStringLiteral("later\r\n"));
        transcript.flush();
        QCOMPARE(fileBytes(existing.fileName()),
            QByteArray("2026-12-17 09:00:00 earlier\n2026-12-17 14:03:05 later\n"));
    }

    // A day's file deleted, moved away (as a log rotation does) or replaced (as an editor saves:
    // a new file renamed over it) while it is open: the path is looked at again at most once a
    // second, and from then on the lines go to the file at the path, made anew when there is
    // none. Until then they still go to the open file.
    void followsThePath_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QByteArray>("atPath");
        QTest::addColumn<QByteArray>("moved");
        QTest::newRow("deleted") << "rm" << QByteArray() << QByteArray();
        QTest::newRow("moved away") << "mv" << QByteArray()
                                    << QByteArray("2026-12-17 14:03:05 first\n"
                                                  "2026-12-17 14:03:05 within the second\n");
        QTest::newRow("saved by rename")
            << "save" << QByteArray("2026-12-17 09:00:00 edited\n") << QByteArray();
    }
    void followsThePath()
    {
        QFETCH(QString, change);
        QFETCH(QByteArray, atPath);
        QFETCH(QByteArray, moved);
        const QString path = m_dir->filePath(QStringLiteral("transcript-2026-12-17.txt"));
        const QString elsewhere = m_dir->filePath(QStringLiteral("elsewhere.txt"));
        Transcript transcript(m_dir->path(), clock());
        QSignalSpy failed(&transcript, &Transcript::writeFailed);
        transcript.addText(QStringLiteral("first\r\n"));
        transcript.flush();
        if (change == QLatin1String("rm")) {
            QVERIFY(QFile::remove(path));
        } else if (change == QLatin1String("mv")) {
            QVERIFY(QFile::rename(path, elsewhere));
        } else {
            QVERIFY(writeFileBytes(elsewhere, atPath));
            QVERIFY(::rename(QFile::encodeName(elsewhere).constData(),
                        QFile::encodeName(path).constData())
                == 0);
        }

        m_now = m_now.addMSecs(999);
        transcript.addText(QStringLiteral("within the second\r\n"));
        transcript.flush();
        QCOMPARE(fileBytes(path), change == QLatin1String("save") ? atPath : "(absent)");

        m_now = m_now.addMSecs(1);
        transcript.addText(QStringLiteral("a second later\r\n"));
        transcript.flush();
        m_now = m_now.addSecs(5);
        transcript.addText(QStringLiteral("later\r\n"));
        transcript.close();
        QCOMPARE(fileBytes(path),
            atPath
                + "2026-12-17 14:03:06 a second later\n"
                  "2026-12-17 14:03:11 later\n");
        if (!moved.isEmpty())
            QCOMPARE(fileBytes(elsewhere), moved);
        QCOMPARE(failed.size(), 0);
    }

    // The new day's lines go to the new day's file.
    void dayChange()
    {
        m_now = at(2026, 12, 17, 23, 59, 59);
        Transcript transcript(m_dir->path(), clock());
        transcript.addText(QStringLiteral("before midnight\r\n"));
        m_now = at(2026, 12, 18, 0, 0, 1);
        transcript.addText(QStringLiteral("after midnight\r\n"));
        transcript.flush();
        QCOMPARE(
            transcript.filePath(), m_dir->filePath(QStringLiteral("transcript-2026-12-18.txt")));

        QCOMPARE(fileBytes(m_dir->filePath(QStringLiteral("transcript-2026-12-17.txt"))),
            QByteArray("2026-12-17 23:59:59 before midnight\n"));
        QCOMPARE(fileBytes(m_dir->filePath(QStringLiteral("transcript-2026-12-18.txt"))),
            QByteArray("2026-12-18 00:00:01 after midnight\n"));
    }

    // At the end a line still waiting for its line break is written, and the file is closed.
    void closeWritesTheUnfinishedLine()
    {
        {
            Transcript transcript(m_dir->path(), clock());
            transcript.addText(QStringLiteral("whole\r\nhalf a li"));
            transcript.addText(QStringLiteral("ne"));
        }
        QCOMPARE(fileBytes(m_dir->filePath(QStringLiteral("transcript-2026-12-17.txt"))),
            QByteArray("2026-12-17 14:03:05 whole\n2026-12-17 14:03:05 half a line\n"));
    }

    // A line that cannot be written (the disk is full, the file may grow no more, the file's
    // name is taken by a folder) is reported once, however many lines follow it; nothing else
    // breaks, and writing goes on when it can. A failure after that is reported again.
    void writeFailure_data()
    {
        QTest::addColumn<int>("cause");
        QTest::addColumn<QString>("reason");
        // Every write fails with ENOSPC, as on a full disk.
        if (QFileInfo(QStringLiteral("/dev/full")).exists())
            QTest::newRow("disk full") << int(DiskFull) << "No space left on device";
        QTest::newRow("file size limit") << int(SizeLimit) << "File too large";
        QTest::newRow("name taken by a folder") << int(Folder) << "";
    }
    void writeFailure()
    {
        QFETCH(int, cause);
        QFETCH(QString, reason);
        const QString path = m_dir->filePath(QStringLiteral("transcript-2026-12-17.txt"));
        const QByteArray earlier = "2026-12-17 09:00:00 earlier\n";
        FileSizeLimit limit;
        QVERIFY(limit.isValid());
        switch (cause) {
        case DiskFull:
            QVERIFY(QFile::link(QStringLiteral("/dev/full"), path));
            break;
        case SizeLimit: {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(earlier), earlier.size());
            file.close();
            // The file is as large as this process may make any file.
            QVERIFY(limit.set(rlim_t(earlier.size())));
            break;
        }
        case Folder:
            QVERIFY(QDir().mkpath(path));
            break;
        }

        Transcript transcript(m_dir->path(), clock());
        QSignalSpy failed(&transcript, &Transcript::writeFailed);
        transcript.addText(QStringLiteral("one\r\n"));
        transcript.flush();
        QCOMPARE(failed.size(), 1);
        const QString message = failed.constFirst().constFirst().toString();
        QVERIFY2(message.startsWith(QStringLiteral("Transcript: cannot write ")
                     + QDir::toNativeSeparators(path) + QStringLiteral(": ")),
            qPrintable(message));
        QVERIFY2(message.endsWith(reason), qPrintable(message));
        QVERIFY(transcript.isFailing());

        transcript.addText(QStringLiteral("two\r\nthree\r\n"));
        transcript.flush();
        QCOMPARE(failed.size(), 1);

        // Room again.
        switch (cause) {
        case DiskFull:
            QVERIFY(QFile::remove(path));
            break;
        case SizeLimit:
            QVERIFY(limit.lift());
            break;
        case Folder:
            QVERIFY(QDir(path).removeRecursively());
            break;
        }
        transcript.addText(QStringLiteral("four\r\n"));
        transcript.flush();
        QVERIFY(!transcript.isFailing());
        QCOMPARE(fileBytes(path),
            (cause == SizeLimit ? earlier : QByteArray()) + "2026-12-17 14:03:05 four\n");
        QCOMPARE(failed.size(), 1);

        // The next failure is reported anew.
        transcript.close();
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkpath(path));
        transcript.addText(QStringLiteral("five\r\n"));
        transcript.flush();
        QCOMPARE(failed.size(), 2);
    }

    // A day's file takes at most its bound; the lines beyond are counted and said once, and
    // one line at the day's end (or at the close) tells how many. The next day starts anew.
    void dailyBound()
    {
        Transcript transcript(m_dir->path(), clock());
        transcript.setDailyLimit(100);
        QSignalSpy reached(&transcript, &Transcript::limitReached);
        for (int i = 0; i < 6; ++i)
            transcript.addText(QStringLiteral("line number %1 of the day\r\n").arg(i));
        // 20 bytes of stamp and 25 of text with the line end: two lines fit.
        QCOMPARE(transcript.leftOutLines(), 4);
        QCOMPARE(reached.size(), 1);
        m_now = at(2026, 12, 18, 0, 0, 1);
        transcript.addText(QStringLiteral("next day\r\n"));
        transcript.close();
        QCOMPARE(fileBytes(m_dir->filePath(QStringLiteral("transcript-2026-12-17.txt"))),
            QByteArray("2026-12-17 14:03:05 line number 0 of the day\n"
                       "2026-12-17 14:03:05 line number 1 of the day\n"
                       "2026-12-18 00:00:01 Transcript: 4 lines (0.0 MiB) left out after the "
                       "day's 0 MiB\n"));
        QCOMPARE(fileBytes(m_dir->filePath(QStringLiteral("transcript-2026-12-18.txt"))),
            QByteArray("2026-12-18 00:00:01 next day\n"));
        QCOMPARE(reached.size(), 1);
    }

    // What a file held before counts against the day's bound; the close tells what was left.
    void dailyBoundCountsTheFileAndClose()
    {
        QFile existing(m_dir->filePath(QStringLiteral("transcript-2026-12-17.txt")));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write(QByteArray(90, 'x') + '\n');
        existing.close();
        {
            Transcript transcript(m_dir->path(), clock());
            transcript.setDailyLimit(100);
            transcript.addText(QStringLiteral("no room\r\n"));
            QCOMPARE(transcript.leftOutLines(), 1);
        }
        QCOMPARE(fileBytes(existing.fileName()),
            QByteArray(90, 'x')
                + "\n2026-12-17 14:03:05 Transcript: 1 lines (0.0 MiB) left out "
                  "after the day's 0 MiB\n");
    }

    // On opening a day's file, transcripts older than the days kept go; other files stay.
    void oldTranscriptsRemoved()
    {
        const QStringList names { "transcript-2026-11-16.txt", "transcript-2026-11-17.txt",
            "transcript-2026-12-16.txt", "transcript-2025-01-01.txt", "transcript-old.txt",
            "transcript-2026-11-01.txt.bak", "notes.txt" };
        for (const QString &name : names) {
            QFile file(m_dir->filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        Transcript transcript(m_dir->path(), clock());
        transcript.setKeepDays(30);
        transcript.addText(QStringLiteral("today\r\n"));
        QStringList left = QDir(m_dir->path()).entryList(QDir::Files, QDir::Name);
        QCOMPARE(left,
            QStringList({ "notes.txt", "transcript-2026-11-01.txt.bak",
                "transcript-2026-11-17.txt", "transcript-2026-12-16.txt",
                "transcript-2026-12-17.txt", "transcript-old.txt" }));

        // 0 keeps every file.
        QFile older(m_dir->filePath(QStringLiteral("transcript-2020-01-01.txt")));
        QVERIFY(older.open(QIODevice::WriteOnly));
        older.close();
        Transcript keeper(m_dir->path(), clock());
        keeper.setKeepDays(0);
        keeper.addText(QStringLiteral("today\r\n"));
        QVERIFY(older.exists());
    }

    // A write that fails in the middle of the lines waiting leaves the lines before it whole
    // and no part of the line it failed in.
    void failedFlushLeavesWholeLines()
    {
        const QString path = m_dir->filePath(QStringLiteral("transcript-2026-12-17.txt"));
        FileSizeLimit limit;
        QVERIFY(limit.isValid());
        Transcript transcript(m_dir->path(), clock());
        QSignalSpy failed(&transcript, &Transcript::writeFailed);
        transcript.addText(QStringLiteral("first\r\nsecond\r\nthird\r\n"));
        // Room for the first line and half the second.
        QVERIFY(limit.set(26 + 13));
        transcript.flush();
        QCOMPARE(fileBytes(path), QByteArray("2026-12-17 14:03:05 first\n"));
        QCOMPARE(failed.size(), 1);
        QVERIFY(failed.constFirst().constFirst().toString().endsWith("File too large"));
    }

    // A crash of the program's own making still writes the lines that wait.
    void crashWritesWhatWaits()
    {
        const QString path = m_dir->filePath(QStringLiteral("transcript-2026-12-17.txt"));
        std::fflush(nullptr);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            Transcript transcript(m_dir->path(), clock());
            transcript.addText(QStringLiteral("before the crash\r\n"));
            ::raise(SIGSEGV);
            ::_exit(0);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(!(WIFEXITED(status) && WEXITSTATUS(status) == 0));
        QCOMPARE(fileBytes(path), QByteArray("2026-12-17 14:03:05 before the crash\n"));
    }

    void settingsFromStore_data()
    {
        QTest::addColumn<QString>("maxMiB"); // null: no key
        QTest::addColumn<QString>("keepDays");
        QTest::addColumn<int>("wantedMaxMiB");
        QTest::addColumn<int>("wantedKeepDays");
        QTest::newRow("absent") << QString() << QString() << 64 << 30;
        QTest::newRow("given") << "10" << "7" << 10 << 7;
        QTest::newRow("none") << "0" << "0" << 0 << 0;
        QTest::newRow("not numbers") << "lots" << "-3" << 64 << 30;
    }
    void settingsFromStore()
    {
        QFETCH(QString, maxMiB);
        QFETCH(QString, keepDays);
        QFETCH(int, wantedMaxMiB);
        QFETCH(int, wantedKeepDays);
        modSettings::useStoreFile(m_dir->filePath(QStringLiteral("settings.ini")));
        if (!maxMiB.isNull())
            modSettings::WriteSetting(QStringLiteral("General"), Transcript::MaxMiBKey, maxMiB);
        if (!keepDays.isNull())
            modSettings::WriteSetting(QStringLiteral("General"), Transcript::KeepDaysKey, keepDays);
        const Transcript::Settings settings = Transcript::settingsFromStore();
        QCOMPARE(settings.maxMiB, wantedMaxMiB);
        QCOMPARE(settings.keepDays, wantedKeepDays);
        modSettings::useStoreFile(QString());
    }

    void enabledInSettings_data()
    {
        QTest::addColumn<QString>("stored"); // null: no key
        QTest::addColumn<bool>("enabled");
        QTest::newRow("absent") << QString() << true;
        QTest::newRow("off") << "0" << false;
        QTest::newRow("on") << "1" << true;
        QTest::newRow("False") << "False" << false;
        QTest::newRow("not a truth value") << "perhaps" << true;
    }
    void enabledInSettings()
    {
        QFETCH(QString, stored);
        QFETCH(bool, enabled);
        modSettings::useStoreFile(m_dir->filePath(QStringLiteral("settings.ini")));
        if (!stored.isNull())
            modSettings::WriteSetting(QStringLiteral("General"), Transcript::SettingKey, stored);
        QCOMPARE(Transcript::enabledInSettings(), enabled);
        modSettings::useStoreFile(QString());
    }

private:
    Transcript::Clock clock()
    {
        return [this] { return m_now; };
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QDateTime m_now;
};

QTEST_GUILESS_MAIN(tst_Transcript)
#include "tst_transcript.moc"
