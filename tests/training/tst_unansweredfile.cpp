#include "tests/support/files.h"
#include "training/modDatabase.h"
#include "training/trainingstore.h"
#include "training/unansweredfile.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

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
    // not made by counting, and a line cut short by the file's end is not a line.
    void lineCountKept()
    {
        QCOMPARE(m_file->lineCount(), 0);
        QVERIFY(!QFile::exists(m_path));
        QVERIFY(writeFileBytes(m_path, "one\r\ntwo\r\nthree"));
        m_file->setPath(QString());
        m_file->setPath(m_path);
        QCOMPARE(m_file->lineCount(), 2);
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
};

QTEST_GUILESS_MAIN(tst_UnansweredFile)
#include "tst_unansweredfile.moc"
