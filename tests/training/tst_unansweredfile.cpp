#include "core/ansi.h"
#include "tests/support/files.h"
#include "training/modDatabase.h"
#include "training/trainingstore.h"
#include "training/unansweredfile.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

// UnAns.dat over a real file in a folder of its own, on a clock moved by hand.
class tst_UnansweredFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        m_path = m_dir->filePath(QStringLiteral("UnAns.dat"));
        m_file.reset(new UnansweredFile);
        m_file->setPath(m_path);
        m_today = QDate(2026, 12, 17);
        m_file->setClock([this] { return m_today; });
        m_ticks = 1000000;
        m_file->setMonotonicClock([this] { return m_ticks; });
    }

    // A line of at most 1,000 bytes: a longer message is cut, and the line end follows.
    void longMessageCut()
    {
        QCOMPARE(m_file->append(QString(1500, QLatin1Char('a')), QStringLiteral("alice")),
            UnansweredFile::Recorded);
        QCOMPARE(m_file->append(QStringLiteral("short"), QStringLiteral("alice")),
            UnansweredFile::Recorded);
        QCOMPARE(fileBytes(m_path), QByteArray(1000, 'a') + "\r\nshort\r\n");
        QCOMPARE(m_file->readLines(), QStringList({ QString(1000, QLatin1Char('a')), "short" }));
    }

    // One sender adds at most 100 lines a day, whatever the case of the name; the rest are
    // counted and said once; others go on, and the next day the sender is heard again.
    void senderBound()
    {
        QSignalSpy reports(m_file.get(), &UnansweredFile::report);
        for (int i = 0; i < 100; ++i)
            QCOMPARE(m_file->append(QStringLiteral("m%1").arg(i),
                         i % 2 ? QStringLiteral("alice") : QStringLiteral("Alice")),
                UnansweredFile::Recorded);
        QCOMPARE(reports.size(), 0);
        QCOMPARE(m_file->append(QStringLiteral("too many"), QStringLiteral("ALICE")),
            UnansweredFile::SenderFull);
        QCOMPARE(m_file->append(QStringLiteral("too many"), QStringLiteral("alice")),
            UnansweredFile::SenderFull);
        QCOMPARE(m_file->leftOutBySender(), 2);
        QCOMPARE(reports.size(), 1);
        QVERIFY2(reports.constFirst().constFirst().toString().contains(QStringLiteral("ALICE")),
            qPrintable(reports.constFirst().constFirst().toString()));
        QCOMPARE(m_file->append(QStringLiteral("hello"), QStringLiteral("bob")),
            UnansweredFile::Recorded);

        m_today = m_today.addDays(1);
        QCOMPARE(m_file->append(QStringLiteral("next day"), QStringLiteral("alice")),
            UnansweredFile::Recorded);
        const QStringList lines = m_file->readLines();
        QCOMPARE(lines.size(), 102);
        QCOMPARE(lines.constLast(), QStringLiteral("next day"));
        QVERIFY(!lines.contains(QStringLiteral("too many")));
    }

    // The file holds at most 20,000 lines, counting those it had before; past that messages
    // are counted and said once, until training takes lines out.
    void fileBound()
    {
        QByteArray before;
        for (int i = 0; i < UnansweredFile::FileLineLimit - 1; ++i)
            before += "old\r\n";
        QVERIFY(writeFileBytes(m_path, before));
        QSignalSpy reports(m_file.get(), &UnansweredFile::report);
        QCOMPARE(m_file->append(QStringLiteral("last")), UnansweredFile::Recorded);
        QCOMPARE(m_file->append(QStringLiteral("one more")), UnansweredFile::FileFull);
        QCOMPARE(m_file->append(QStringLiteral("and more"), QStringLiteral("bob")),
            UnansweredFile::FileFull);
        QCOMPARE(m_file->leftOutByFile(), 2);
        QCOMPARE(reports.size(), 1);
        QVERIFY(reports.constFirst().constFirst().toString().contains(QStringLiteral("20000")));
        QCOMPARE(fileBytes(m_path).size(), before.size() + 6);

        QVERIFY(m_file->removeFirst(10));
        QCOMPARE(m_file->append(QStringLiteral("room again")), UnansweredFile::Recorded);
        QCOMPARE(m_file->readLines().size(), UnansweredFile::FileLineLimit - 9);
        QCOMPARE(m_file->readLines().constLast(), QStringLiteral("room again"));
    }

    // Kept open for appending, yet a rewrite by training (keeping the lines that came since
    // the dialog read the file) or a deletion is never undone by a later line.
    void rewriteAndDeleteWhileOpen()
    {
        QCOMPARE(m_file->append(QStringLiteral("a")), UnansweredFile::Recorded);
        QCOMPARE(m_file->append(QStringLiteral("b")), UnansweredFile::Recorded);
        QVERIFY(m_file->removeFirst(1));
        QCOMPARE(m_file->append(QStringLiteral("c")), UnansweredFile::Recorded);
        QCOMPARE(fileBytes(m_path), QByteArray("b\r\nc\r\n"));
        QVERIFY(m_file->remove());
        QVERIFY(!QFile::exists(m_path));
        QCOMPARE(m_file->append(QStringLiteral("d")), UnansweredFile::Recorded);
        QCOMPARE(fileBytes(m_path), QByteArray("d\r\n"));
    }

    // A write that fails leaves no part of its line (the next line would merge with it) and
    // is said once, with the system's reason; when there is room again lines go on whole.
    void failedWriteLeavesNoHalfLine_data()
    {
        QTest::addColumn<bool>("diskFull");
        if (QFile::exists(QStringLiteral("/dev/full")))
            QTest::newRow("disk full") << true;
        QTest::newRow("file size limit mid-line") << false;
    }
    void failedWriteLeavesNoHalfLine()
    {
        QFETCH(bool, diskFull);
        FileSizeLimit limit;
        QVERIFY(limit.isValid());
        if (diskFull) {
            QVERIFY(QFile::link(QStringLiteral("/dev/full"), m_path));
        } else {
            QVERIFY(writeFileBytes(m_path, "first\r\n"));
            // Room for half of the next line.
            QVERIFY(limit.set(7 + 5));
        }
        QSignalSpy reports(m_file.get(), &UnansweredFile::report);
        QCOMPARE(m_file->append(QStringLiteral("a longer line")), UnansweredFile::WriteFailed);
        QCOMPARE(m_file->append(QStringLiteral("another one")), UnansweredFile::WriteFailed);
        QCOMPARE(reports.size(), 1);
        const QString text = reports.constFirst().constFirst().toString();
        QVERIFY2(text.endsWith(diskFull ? QStringLiteral("No space left on device")
                                        : QStringLiteral("File too large")),
            qPrintable(text));
        if (diskFull)
            return;
        QCOMPARE(fileBytes(m_path), QByteArray("first\r\n"));
        QVERIFY(limit.lift());
        QCOMPARE(m_file->append(QStringLiteral("second")), UnansweredFile::Recorded);
        QCOMPARE(fileBytes(m_path), QByteArray("first\r\nsecond\r\n"));
    }

    // The count of lines is kept as lines come and go: the file is read once, a missing file is
    // not made by counting, and a line cut short by the file's end counts, as the dialog lists it.
    void lineCountKept()
    {
        QCOMPARE(m_file->lineCount(), 0);
        QVERIFY(!QFile::exists(m_path));
        QVERIFY(writeFileBytes(m_path, "one\r\ntwo\r\nthree"));
        m_file->setPath(QString());
        m_file->setPath(m_path);
        QCOMPARE(m_file->lineCount(), 3);
        QVERIFY(writeFileBytes(m_path, "one\r\ntwo\r\nthree\r\n"));
        m_file->setPath(QString());
        m_file->setPath(m_path);
        QCOMPARE(m_file->lineCount(), 3);
        QCOMPARE(m_file->append(QStringLiteral("four")), UnansweredFile::Recorded);
        QCOMPARE(m_file->append(QStringLiteral("five")), UnansweredFile::Recorded);
        QCOMPARE(m_file->lineCount(), 5);
        QVERIFY(m_file->removeFirst(2));
        QCOMPARE(m_file->lineCount(), 3);
        QCOMPARE(m_file->readLines(2), QStringList({ "three", "four" }));
        QVERIFY(m_file->remove());
        QCOMPARE(m_file->lineCount(), 0);
        QVERIFY(!QFile::exists(m_path));
    }

    // The first lines only, each without its end, whichever end it has.
    void firstLines()
    {
        QVERIFY(writeFileBytes(m_path, "a\r\nb\nc\r\nd"));
        QCOMPARE(m_file->readLines(0), QStringList());
        QCOMPARE(m_file->readLines(2), QStringList({ "a", "b" }));
        QCOMPARE(m_file->readLines(10), QStringList({ "a", "b", "c", "d" }));
        QCOMPARE(m_file->readLines(10), m_file->readLines());
        QVERIFY(QFile::remove(m_path));
        QCOMPARE(m_file->readLines(3), QStringList());
    }

    // Text from strangers never steers the terminal that shows the file: C0 and C1 controls,
    // DEL, and the line breaks and separators become blanks, as in the chat log.
    void controlsBlanked_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("window title")
            << QStringLiteral("a\x1b]0;owned\x07z") << QByteArray("a ]0;owned z");
        QTest::newRow("clear screen")
            << QStringLiteral("\x1b[2J\x1b[Hhi") << QByteArray(" [2J [Hhi");
        QTest::newRow("C0 controls")
            << QString(QLatin1String("a\x01\x08\x0b\x0c\x0e\x1f")) + QChar(0) + QLatin1String("z")
            << QByteArray("a" + QByteArray(7, ' ') + "z");
        QTest::newRow("tab and DEL") << QStringLiteral("a\tb\x7f") << QByteArray("a b ");
        QTest::newRow("line breaks") << QStringLiteral("a\r\nb\nc\rd") << QByteArray("a  b c d");
        QTest::newRow("C1 controls") << QString(QLatin1String("a")) + QChar(0x9b)
                + QLatin1String("31m") + QChar(0x85) + QChar(0x90)
                + QLatin1String("z") << QByteArray("a 31m  z");
        QTest::newRow("line and paragraph separators") << QString(QLatin1String("a"))
                + QChar(QChar::LineSeparator) + QLatin1String("b")
                + QChar(QChar::ParagraphSeparator) << QByteArray("a b ");
        QTest::newRow("the code page's own characters stay")
            << QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac 5") << QByteArray("caf\xe9 \x80 5");
    }
    void controlsBlanked()
    {
        QFETCH(QString, message);
        QFETCH(QByteArray, line);
        QCOMPARE(m_file->append(message, QStringLiteral("stranger")), UnansweredFile::Recorded);
        QCOMPARE(fileBytes(m_path), line + "\r\n");
        QCOMPARE(m_file->readLines(), QStringList { Ansi::toText(line) });
    }

    // The file deleted, or replaced by an editor (a new file renamed over it), while it is open:
    // at most once a second, before a line is written, the path is looked at; from then on the
    // lines go to the file at the path, made anew when there is none, and a status line says so
    // once for each time.
    void followsThePath_data()
    {
        QTest::addColumn<bool>("editorSave");
        QTest::newRow("deleted") << false;
        QTest::newRow("saved by rename") << true;
    }
    void followsThePath()
    {
        QFETCH(bool, editorSave);
        QCOMPARE(m_file->append(QStringLiteral("before"), QStringLiteral("alice")),
            UnansweredFile::Recorded);
        const QByteArray atPath = editorSave ? QByteArray("edited\r\n") : QByteArray();
        if (editorSave) {
            const QString saved = m_path + QStringLiteral(".new");
            QVERIFY(writeFileBytes(saved, atPath));
            QVERIFY(::rename(
                        QFile::encodeName(saved).constData(), QFile::encodeName(m_path).constData())
                == 0);
        } else {
            QVERIFY(QFile::remove(m_path));
        }
        QSignalSpy reports(m_file.get(), &UnansweredFile::report);

        m_ticks += UnansweredFile::PathCheckIntervalMs - 1;
        QCOMPARE(m_file->append(QStringLiteral("within the second"), QStringLiteral("alice")),
            UnansweredFile::Recorded);
        QCOMPARE(fileBytes(m_path), editorSave ? atPath : QByteArray("(absent)"));
        QCOMPARE(reports.size(), 0);

        m_ticks += 1;
        QCOMPARE(m_file->append(QStringLiteral("a second later"), QStringLiteral("alice")),
            UnansweredFile::Recorded);
        QCOMPARE(reports.size(), 1);
        QVERIFY2(reports.constFirst().constFirst().toString().contains(
                     QStringLiteral("removed or replaced")),
            qPrintable(reports.constFirst().constFirst().toString()));
        m_ticks += 5000;
        QCOMPARE(m_file->append(QStringLiteral("later"), QStringLiteral("bob")),
            UnansweredFile::Recorded);
        QCOMPARE(fileBytes(m_path), atPath + "a second later\r\nlater\r\n");
        QCOMPARE(reports.size(), 1);
    }

    // Training always opens the file at the path again, even with nothing to remove: lines
    // after it go to the file that is there, not to one deleted before.
    void trainingOpensThePathAgain()
    {
        QCOMPARE(m_file->append(QStringLiteral("a")), UnansweredFile::Recorded);
        QVERIFY(QFile::remove(m_path));
        QVERIFY(m_file->removeFirst(0));
        QCOMPARE(m_file->append(QStringLiteral("b")), UnansweredFile::Recorded);
        QCOMPARE(fileBytes(m_path), QByteArray("b\r\n"));
    }

    // Strangers fill the file; then the line of a sender with fewer lines takes the place of
    // the oldest line of the sender with the most (of those with as many, the one who came
    // last). The file is rewritten at once, then at most once a minute: lines in between wait
    // and go at its end. The file keeps its bound, only the replaced lines go, and the status
    // line says it once.
    void fullFileMakesRoomForFewLines()
    {
        QSignalSpy reports(m_file.get(), &UnansweredFile::report);
        QStringList expected;
        const int strangers = UnansweredFile::FileLineLimit / UnansweredFile::SenderDailyLimit;
        for (int s = 0; s < strangers; ++s) {
            for (int i = 0; i < UnansweredFile::SenderDailyLimit; ++i) {
                const QString line = QStringLiteral("s%1 m%2").arg(s).arg(i);
                QCOMPARE(m_file->append(line, QStringLiteral("stranger%1").arg(s)),
                    UnansweredFile::Recorded);
                expected.append(line);
            }
        }
        QCOMPARE(m_file->readLines(), expected);

        m_ticks += 10;
        QCOMPARE(m_file->append(QStringLiteral("hello"), QStringLiteral("regular")),
            UnansweredFile::Recorded);
        expected.removeOne(QStringLiteral("s%1 m0").arg(strangers - 1));
        expected.append(QStringLiteral("hello"));
        QCOMPARE(m_file->readLines(), expected);
        QCOMPARE(reports.size(), 1);
        QVERIFY2(reports.constFirst().constFirst().toString().contains(
                     QStringLiteral("takes the place")),
            qPrintable(reports.constFirst().constFirst().toString()));

        // Within the minute lines wait; the file stays as it is.
        const QByteArray rewritten = fileBytes(m_path);
        m_ticks += UnansweredFile::RewriteIntervalMs - 1;
        QCOMPARE(m_file->append(QStringLiteral("are you there"), QStringLiteral("regular")),
            UnansweredFile::Recorded);
        QCOMPARE(m_file->append(QStringLiteral("hi"), QStringLiteral("newcomer")),
            UnansweredFile::Recorded);
        QCOMPARE(fileBytes(m_path), rewritten);
        QCOMPARE(m_file->waitingLines(), 2);

        // A minute after the rewrite the waiting lines go first, each in the place of a line of
        // the sender with the most then; the new line waits for the next minute.
        m_ticks += 1;
        QCOMPARE(m_file->append(QStringLiteral("hello?"), QStringLiteral("regular")),
            UnansweredFile::Recorded);
        expected.removeOne(QStringLiteral("s%1 m0").arg(strangers - 2));
        expected.removeOne(QStringLiteral("s%1 m0").arg(strangers - 3));
        expected += QStringList { "are you there", "hi" };
        QCOMPARE(m_file->readLines(), expected);
        QCOMPARE(m_file->waitingLines(), 1);

        // Closing writes what waits.
        m_file->close();
        expected.removeOne(QStringLiteral("s%1 m0").arg(strangers - 4));
        expected.append(QStringLiteral("hello?"));
        QCOMPARE(m_file->readLines(), expected);
        QCOMPARE(expected.size(), UnansweredFile::FileLineLimit);
        QCOMPARE(m_file->replacedLines(), 4);
        QCOMPARE(m_file->leftOutByFile(), 0);
        QCOMPARE(reports.size(), 1);
    }

    // A sender who holds as many lines as the most is left out, as are lines without a sender
    // and lines that would take the place of lines the file had before (whose senders are not
    // known); the status line says it once.
    void fullFileLeavesOutTheMost()
    {
        QByteArray before;
        for (int i = 0; i < UnansweredFile::FileLineLimit / 2; ++i)
            before += "old\r\n";
        QVERIFY(writeFileBytes(m_path, before));
        for (int i = 0; i < UnansweredFile::FileLineLimit / 2; ++i) {
            QCOMPARE(m_file->append(
                         QStringLiteral("m%1").arg(i), QStringLiteral("stranger%1").arg(i % 100)),
                UnansweredFile::Recorded);
        }
        QSignalSpy reports(m_file.get(), &UnansweredFile::report);
        const QByteArray full = fileBytes(m_path);
        m_today = m_today.addDays(1);
        QCOMPARE(m_file->append(QStringLiteral("more"), QStringLiteral("stranger0")),
            UnansweredFile::FileFull);
        QCOMPARE(m_file->append(QStringLiteral("no sender")), UnansweredFile::FileFull);
        QCOMPARE(m_file->leftOutByFile(), 2);
        QCOMPARE(reports.size(), 1);
        QVERIFY(reports.constFirst().constFirst().toString().contains(QStringLiteral("20000")));
        QCOMPARE(fileBytes(m_path), full);
        // A newcomer takes the place of the oldest line of the last comer of those with the
        // most.
        QCOMPARE(m_file->append(QStringLiteral("fresh"), QStringLiteral("newcomer")),
            UnansweredFile::Recorded);
        const QStringList lines = m_file->readLines();
        QCOMPARE(lines.size(), UnansweredFile::FileLineLimit);
        QCOMPARE(lines.count(QStringLiteral("old")), UnansweredFile::FileLineLimit / 2);
        QVERIFY(!lines.contains(QStringLiteral("m99")));
        QCOMPARE(lines.constLast(), QStringLiteral("fresh"));
    }

    // Without another message, the lines that wait go once the minute is over.
    void waitingLinesGoAfterTheMinute()
    {
        for (int i = 0; i < UnansweredFile::FileLineLimit; ++i) {
            QCOMPARE(m_file->append(
                         QStringLiteral("m%1").arg(i), QStringLiteral("stranger%1").arg(i % 200)),
                UnansweredFile::Recorded);
        }
        QCOMPARE(m_file->append(QStringLiteral("one"), QStringLiteral("regular")),
            UnansweredFile::Recorded);
        QCOMPARE(m_file->append(QStringLiteral("two"), QStringLiteral("regular")),
            UnansweredFile::Recorded);
        QCOMPARE(m_file->waitingLines(), 1);
        m_ticks += UnansweredFile::RewriteIntervalMs;
        QTRY_COMPARE(m_file->waitingLines(), 0);
        const QStringList lines = m_file->readLines();
        QCOMPARE(lines.size(), UnansweredFile::FileLineLimit);
        QCOMPARE(lines.mid(lines.size() - 2), QStringList({ "one", "two" }));
    }

    // A flood of new names after the file is full: at most WaitingLimit lines wait in memory
    // between rewrites, the others are counted; the file keeps its bound.
    void waitingLinesBounded()
    {
        for (int i = 0; i < UnansweredFile::FileLineLimit; ++i) {
            QCOMPARE(m_file->append(QStringLiteral("m%1").arg(i),
                         QStringLiteral("stranger%1").arg(i % 200)),
                UnansweredFile::Recorded);
        }
        const int flood = UnansweredFile::WaitingLimit + 500;
        for (int i = 0; i < flood; ++i)
            m_file->append(QStringLiteral("n%1").arg(i), QStringLiteral("new%1").arg(i));
        QCOMPARE(m_file->waitingLines(), UnansweredFile::WaitingLimit);
        // One went at once, in the first rewrite.
        QCOMPARE(m_file->leftOutByFile(), flood - 1 - UnansweredFile::WaitingLimit);
        m_file->close();
        const QStringList lines = m_file->readLines();
        QCOMPARE(lines.size(), UnansweredFile::FileLineLimit);
        QCOMPARE(lines.constLast(), QStringLiteral("n%1").arg(UnansweredFile::WaitingLimit));
    }

    // Training while lines wait: the trained lines and the replaced ones go, the waiting lines
    // come at the end, and there is room again.
    void trainingWhileLinesWait()
    {
        for (int i = 0; i < UnansweredFile::FileLineLimit; ++i) {
            QCOMPARE(m_file->append(
                         QStringLiteral("m%1").arg(i), QStringLiteral("stranger%1").arg(i % 200)),
                UnansweredFile::Recorded);
        }
        QCOMPARE(m_file->append(QStringLiteral("one"), QStringLiteral("regular")),
            UnansweredFile::Recorded);
        QCOMPARE(m_file->append(QStringLiteral("two"), QStringLiteral("regular")),
            UnansweredFile::Recorded);
        QCOMPARE(m_file->waitingLines(), 1);
        QVERIFY(m_file->removeFirst(10));
        QCOMPARE(m_file->waitingLines(), 0);
        QStringList lines = m_file->readLines();
        // m199 and m198 were replaced; m0 to m9 trained.
        QCOMPARE(lines.size(), UnansweredFile::FileLineLimit - 10);
        QCOMPARE(lines.constFirst(), QStringLiteral("m10"));
        QVERIFY(!lines.contains(QStringLiteral("m199")));
        QVERIFY(!lines.contains(QStringLiteral("m198")));
        QCOMPARE(lines.mid(lines.size() - 2), QStringList({ "one", "two" }));
        QCOMPARE(m_file->append(QStringLiteral("three"), QStringLiteral("regular")),
            UnansweredFile::Recorded);
        QCOMPARE(m_file->readLines().constLast(), QStringLiteral("three"));
    }

    // The training database's functions reach the same file in its data folder.
    void databaseForwards()
    {
        modDatabase::setDataFolder(m_dir->path());
        modDatabase::AppendUnanswered(QStringLiteral("one"));
        modDatabase::AppendUnanswered(QStringLiteral("two"), QStringLiteral("carol"));
        QCOMPARE(modDatabase::ReadUnanswered(), QStringList({ "one", "two" }));
        QVERIFY(modDatabase::DeleteUnanswered(1));
        QCOMPARE(modDatabase::ReadUnanswered(), QStringList({ "two" }));
        QVERIFY(modDatabase::DeleteUnanswered());
        QVERIFY(modDatabase::ReadUnanswered().isEmpty());
        QCOMPARE(&modDatabase::unansweredFile(), &modDatabase::currentStore().unanswered());
        QCOMPARE(modDatabase::currentStore().unanswered().path(), m_path);
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<UnansweredFile> m_file;
    QString m_path;
    QDate m_today;
    qint64 m_ticks = 0;
};

QTEST_GUILESS_MAIN(tst_UnansweredFile)
#include "tst_unansweredfile.moc"
