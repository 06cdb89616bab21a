// The load of Data.xml read in pieces: the same table as the XML path reader with InsertSorted
// gives, the C locale's order from the folded codes, and a damaged file that loses nothing.
#include "tests/support/trainingdata.h"
#include "training/clsXMLFileStrParser.h"
#include "training/datafilereader.h"
#include "training/modDatabase.h"
#include "training/searchbuffer.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using modDatabase::TrainingEntry;

namespace {

// A file as the save writes it, `count` entries with messages in random order.
QByteArray savedFile(int count, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes = "<XML>\r\n";
    for (int i = 0; i < count; ++i) {
        bytes += "<Entry><Message>m" + QByteArray::number(random.bounded(100000)) + " x"
            + QByteArray::number(i) + "</Message><Response1>r" + QByteArray::number(i)
            + "</Response1><Response2></Response2><Response3></Response3></Entry>\r\n";
    }
    return bytes + "</XML>\r\n";
}

} // namespace

class tst_trainingload : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TrainingData> m_data;

    // The table the design's road builds: the XML path reader over the whole text, each
    // element put in its place by InsertSorted.
    QStringList designRows()
    {
        modDatabase::clearTrainingTable();
        clsXMLFileStrParser parser;
        QObject::connect(
            &parser, &clsXMLFileStrParser::XMLNode, &parser, &modDatabase::InsertSorted);
        parser.ParseXMLFile(m_data->filePath("Data.xml"), { QStringLiteral("xml\\entry") });
        const QStringList out = TrainingData::table();
        modDatabase::clearTrainingTable();
        return out;
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_data = std::make_unique<TrainingData>();
        QVERIFY(m_data->isValid());
    }

    void loadReadsAsTheXMLPathReader_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("as saved") << savedFile(300, 1);
        QTest::newRow("tags in any case, text outside")
            << QByteArray("junk <xMl>x<ENTRY> <response1>r1</RESPONSE1><message>m</message>"
                          "</entry>\n<Entry></Entry> y <eNtRy><Message>caf\xE9 \x80</Message>"
                          "</entry></XML> \r\n\t\r\n");
        QTest::newRow("line breaks inside tags and texts")
            << QByteArray("<XML>\r\n<Ent\r\nry><Mess\r\nage>a\r\nb\nc\rd</Message></Entry\r\n>"
                          "\r\r\n\n<Entry><Message>\r</Message></Entry></XML>");
        QTest::newRow("nested and unclosed fields")
            << QByteArray("<XML><Entry><Entry><Message>in</Message></Entry><Message>out</Message>"
                          "</Entry><Entry><Message>open<Response1>r</Response1></Entry></XML>");
        QTest::newRow("entities") << QByteArray("<XML><Entry><Message>a &amp; b &lt;c&gt; "
                                                "&quot;&apos; &amp &nbsp;</Message></Entry></XML>");
        QTest::newRow("tags with blanks")
            << QByteArray("<XML><Entry ><Message>no</Message></Entry><Entry><Message >m</Message "
                          "></Entry></XML>");
        QTest::newRow("empty root") << QByteArray("<XML></XML>");
    }

    void loadReadsAsTheXMLPathReader()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(m_data->write("Data.xml", bytes));
        const QStringList expected = designRows();
        modDatabase::LoadTrainingTable();
        QCOMPARE(TrainingData::table(), expected);
        QCOMPARE(modDatabase::lastLoadProblem(), QString());
    }

    // Line breaks at random places, so that pairs and tags meet the edges of the pieces the
    // file is read in.
    void loadReadsLargeFilesInPieces()
    {
        QRandomGenerator random(5);
        QByteArray bytes = savedFile(8000, 2);
        QByteArray broken;
        for (const char c : std::as_const(bytes)) {
            broken += c;
            if (random.bounded(40) == 0)
                broken += random.bounded(3) == 0 ? "\r" : "\r\n";
        }
        QVERIFY(m_data->write("Data.xml", broken));
        const QStringList expected = designRows();
        QVERIFY(expected.size() > 7000);
        modDatabase::LoadTrainingTable();
        QCOMPARE(TrainingData::table(), expected);
    }

    // In the C locale the folded codes of two texts compare as the table's collator does.
    void foldedCodesOrderAsTheCollator()
    {
        QCollator collator { QLocale::c() };
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        QStringList texts;
        for (int b = 0; b < 256; ++b) {
            if (b != '<' && b != '&')
                texts << QString::fromLatin1(QByteArray(1, char(b)))
                             .replace(QChar(0x80), QChar(0x20AC)); // a few of the code page's own
        }
        texts << QStringLiteral("\u20ac") << QStringLiteral("\u0160") << QStringLiteral("\u0161")
              << QStringLiteral("\u0178") << QStringLiteral("\u017d") << QStringLiteral("\u0152")
              << QStringLiteral("ab") << QStringLiteral("AB") << QStringLiteral("a");
        for (const QString &a : std::as_const(texts)) {
            QByteArray codeA;
            SearchBuffer::appendFolded(codeA, a);
            for (const QString &b : std::as_const(texts)) {
                QByteArray codeB;
                SearchBuffer::appendFolded(codeB, b);
                const int bytes = codeA.compare(codeB);
                const int collated = collator.compare(a, b);
                if ((bytes < 0) != (collated < 0) || (bytes > 0) != (collated > 0))
                    QFAIL(qPrintable(QStringLiteral("U+%1 against U+%2")
                                         .arg(a.at(0).unicode(), 4, 16)
                                         .arg(b.at(0).unicode(), 4, 16)));
            }
        }
    }

    void damagedFileLosesNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("read");
        QTest::addColumn<QString>("damage");
        const QByteArray whole = savedFile(10000, 3);
        QTest::newRow("last 12 bytes missing")
            << whole.chopped(12) << 9999 << "it ends before </XML>";
        QTest::newRow("closing root missing")
            << whole.chopped(8) << 10000 << "it ends before </XML>";
        QTest::newRow("cut inside an entry")
            << whole.left(whole.size() / 2) << int(whole.left(whole.size() / 2).count("</Entry>"))
            << "it ends before </XML>";
        QTest::newRow("empty file") << QByteArray() << 0 << "it holds no <XML>";
        QTest::newRow("not a training file") << QByteArray("hello\r\n") << 0 << "it holds no <XML>";
        QTest::newRow("entry cut by the closing root")
            << QByteArray("<XML><Entry><Message>b</Message></Entry><Entry><Message>a</XML>") << 1
            << "an entry is not closed";
        QTest::newRow("two files joined")
            << savedFile(23, 6) + savedFile(1, 7) << 23 << "text follows </XML>";
        QTest::newRow("text after the closing root")
            << QByteArray("<XML><Entry><Message>a</Message></Entry></XML> after") << 1
            << "text follows </XML>";
        QTest::newRow("text far after the closing root")
            << savedFile(3, 8) + QByteArray(600000, ' ') + "x" << 3 << "text follows </XML>";
        QTest::newRow("closed before it opened, then entries")
            << QByteArray("</XML><XML><Entry><Message>a</Message></Entry></XML>") << 0
            << "text follows </XML>";
        QTest::newRow("an entry without end")
            << savedFile(5, 9).chopped(8) + "<Entry><Message>"
                + QByteArray(DataFileReader::MaxEntryBytes + 300000, 'a')
            << 5 << "an entry is longer than 4 MiB";
    }

    void damagedFileLosesNothing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, read);
        QFETCH(QString, damage);
        QVERIFY(m_data->write("Data.xml", bytes));
        modDatabase::LoadTrainingTable();
        QCOMPARE(modDatabase::EntryCount(), read);
        QCOMPARE(modDatabase::lastLoadProblem(),
            QStringLiteral("Data.xml is damaged (%1): %2 entries read; it is kept as "
                           "Data.damaged.xml at the next save")
                .arg(damage)
                .arg(read));
    }

    // Every close of a training dialog saves: the damaged file goes aside once, under a name
    // no later save takes, and Data.bak never gets a file that failed to load.
    void savesAfterADamagedLoad()
    {
        const QByteArray damaged = savedFile(10000, 4).chopped(12);
        QVERIFY(m_data->write("Data.xml", damaged));
        QVERIFY(m_data->write("Data.bak", "older backup"));
        modDatabase::LoadTrainingTable();
        QCOMPARE(modDatabase::EntryCount(), 9999);
        const QStringList loaded = TrainingData::table();

        QVERIFY(modDatabase::SaveTrainingTable());
        QCOMPARE(m_data->read("Data.damaged.xml"), damaged);
        QCOMPARE(m_data->read("Data.bak"), QByteArray("older backup"));
        const QByteArray firstSave = m_data->read("Data.xml");

        QVERIFY(modDatabase::SaveTrainingTable());
        QCOMPARE(m_data->read("Data.damaged.xml"), damaged);
        QCOMPARE(m_data->read("Data.bak"), firstSave);
        modDatabase::clearTrainingTable();
        modDatabase::LoadTrainingTable();
        QCOMPARE(modDatabase::lastLoadProblem(), QString());
        QCOMPARE(TrainingData::table(), loaded);

        // A second damaged file gets a name of its own.
        const QByteArray other = firstSave.left(firstSave.size() / 3);
        QVERIFY(m_data->write("Data.xml", other));
        modDatabase::clearTrainingTable();
        modDatabase::LoadTrainingTable();
        QVERIFY(
            modDatabase::lastLoadProblem().endsWith("kept as Data.damaged-2.xml at the next save"));
        QVERIFY(modDatabase::SaveTrainingTable());
        QCOMPARE(m_data->read("Data.damaged-2.xml"), other);
        QCOMPARE(m_data->read("Data.damaged.xml"), damaged);
        QCOMPARE(m_data->read("Data.bak"), firstSave);
    }

    // Only a regular file is read: anything else at the path is named, loads nothing, and is
    // moved aside as it is by the next save, which then writes the file.
    void oddFilesAreRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        QTest::newRow("named pipe") << "fifo" << "a named pipe";
        QTest::newRow("folder") << "folder" << "a folder";
        QTest::newRow("link to nothing") << "dangling" << "a link to nothing";
    }

    void oddFilesAreRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        const QByteArray path = QFile::encodeName(m_data->filePath("Data.xml"));
        if (kind == "fifo")
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        else if (kind == "folder")
            QVERIFY(QDir(m_data->path()).mkdir("Data.xml"));
        else
            QCOMPARE(::symlink("nowhere.xml", path.constData()), 0);

        modDatabase::LoadTrainingTable();
        QCOMPARE(modDatabase::EntryCount(), 0);
        QCOMPARE(modDatabase::lastLoadProblem(),
            QStringLiteral("Data.xml is not a file (it is %1): no entries read; it is kept as "
                           "Data.damaged.xml at the next save")
                .arg(said));

        TrainingData::fill({ QStringLiteral("hello|hi") });
        QVERIFY2(modDatabase::SaveTrainingTable(), qPrintable(modDatabase::lastSaveError()));
        QFileInfo aside(m_data->filePath("Data.damaged.xml"));
        QVERIFY(aside.exists() || aside.isSymLink());
        QCOMPARE(TrainingData::readBack(), QStringList { "hello|hi||" });
        QCOMPARE(modDatabase::lastLoadProblem(), QString());
    }

    // A link to a file is read as the file.
    void linkToAFileIsRead()
    {
        QVERIFY(m_data->write("real.xml", savedFile(4, 10)));
        QCOMPARE(::symlink("real.xml", QFile::encodeName(m_data->filePath("Data.xml")).constData()),
            0);
        modDatabase::LoadTrainingTable();
        QCOMPARE(modDatabase::EntryCount(), 4);
        QCOMPARE(modDatabase::lastLoadProblem(), QString());
    }

    void unreadableFileIsNeverReplaced()
    {
        if (geteuid() == 0)
            QSKIP("the superuser reads every file");
        QVERIFY(m_data->write("Data.xml", savedFile(10, 5)));
        QFile::setPermissions(m_data->filePath("Data.xml"), QFileDevice::WriteOwner);
        modDatabase::LoadTrainingTable();
        QVERIFY(modDatabase::lastLoadProblem().startsWith("Data.xml could not be read"));
        QVERIFY(!modDatabase::SaveTrainingTable());
        QCOMPARE(m_data->read("Data.bak"), QByteArray("(absent)"));
    }
};

QTEST_GUILESS_MAIN(tst_trainingload)
#include "tst_trainingload.moc"
