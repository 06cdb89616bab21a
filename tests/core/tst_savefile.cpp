/*
 * Tests the file-saving helpers against a real temporary folder: replacing a whole file, writing
 * every byte of a buffer to an open file, and copying a whole file. Failures come from the test
 * support's file size limit, as on a full disk. Each failing case checks that the target keeps its
 * former content and that the error carries the system's reason. Both the replace and copy tests
 * also check that no extra file is left in the folder.
 */
#include "core/savefile.h"
#include "tests/support/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class tst_SaveFile : public QObject
{
    Q_OBJECT

private:
    // The folder holds exactly these names: no temporary file was left behind.
    static QStringList names(const QTemporaryDir &dir)
    {
        // Hidden files are listed too, so a leftover dot-named temporary file would also make the
        // comparison fail.
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

private Q_SLOTS:
    void writeWholeReplaces()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("data"));
        QVERIFY(SaveFile::writeWhole(path, "first"));
        QVERIFY(SaveFile::writeWhole(path, "second, longer"));
        // Writing "3" after a longer content must leave no trailing bytes of the earlier one.
        QVERIFY(SaveFile::writeWhole(path, "3"));
        QCOMPARE(fileBytes(path), QByteArray("3"));
        QCOMPARE(names(dir), QStringList { QStringLiteral("data") });
    }

    // A full disk halfway: the former file stays whole, the reason is the system's.
    void writeWholeOnAFullDisk()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("data"));
        QVERIFY(writeFileBytes(path, "former"));
        QString error;
        {
            FileSizeLimit limit;
            QVERIFY(limit.set(1000));
            // 5000 bytes against a 1000-byte limit fails partway through the write.
            QVERIFY(!SaveFile::writeWhole(path, QByteArray(5000, 'x'), &error));
        }
        // The system's text for an over-large file contains "too large", so the reason is matched
        // by that phrase.
        QVERIFY2(
            error.contains(QStringLiteral("too large"), Qt::CaseInsensitive), qPrintable(error));
        QCOMPARE(fileBytes(path), QByteArray("former"));
        QCOMPARE(names(dir), QStringList { QStringLiteral("data") });
    }

    void writeWholeIntoAMissingFolder()
    {
        QTemporaryDir dir;
        QString error;
        QVERIFY(!SaveFile::writeWhole(dir.filePath(QStringLiteral("gone/data")), "x", &error));
        QVERIFY(!error.isEmpty());
        // The error string is optional, and the call still reports failure without one.
        QVERIFY(!SaveFile::writeWhole(dir.filePath(QStringLiteral("gone/data")), "x"));
    }

    // Unbuffered, a short write is written on and a failure keeps the system's reason.
    void writeAll()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("out")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        QVERIFY(SaveFile::writeAll(file, QByteArray(3000, 'a')));
        {
            FileSizeLimit limit;
            QVERIFY(limit.set(4000));
            // The file already holds 3000 bytes, so only 1000 of the next 3000 fit under the
            // 4000-byte limit. writeAll must accept that short write, try the rest, and then fail.
            QVERIFY(!SaveFile::writeAll(file, QByteArray(3000, 'b')));
        }
        QVERIFY2(file.errorString().contains(QStringLiteral("too large"), Qt::CaseInsensitive),
            qPrintable(file.errorString()));
        file.close();
        // The expected content is the 3000 'a' followed by the 1000 'b' that fit.
        QCOMPARE(fileBytes(file.fileName()), QByteArray(3000, 'a') + QByteArray(1000, 'b'));
    }

    // A copy of more than one piece, byte for byte.
    void copyWhole()
    {
        QTemporaryDir dir;
        const QString from = dir.filePath(QStringLiteral("from"));
        const QString to = dir.filePath(QStringLiteral("to"));
        QByteArray bytes;
        // The content is built to just over 2 MiB, so the copy takes more than one piece and ends
        // on an odd size.
        for (int i = 0; bytes.size() < 2 * 1024 * 1024 + 17; ++i)
            bytes += QByteArray::number(i) + '\n';
        QVERIFY(writeFileBytes(from, bytes));
        QVERIFY(writeFileBytes(to, "former"));
        QVERIFY(SaveFile::copyWhole(from, to));
        QCOMPARE(fileBytes(to), bytes);
        QVERIFY(writeFileBytes(from, QByteArray()));
        // An empty source must truncate the copy to nothing rather than leave the former bytes.
        QVERIFY(SaveFile::copyWhole(from, to));
        QCOMPARE(fileBytes(to), QByteArray());
        QCOMPARE(names(dir), (QStringList { QStringLiteral("from"), QStringLiteral("to") }));
    }

    // A failure names the file that failed; the copy's former content stays.
    void copyWholeFails_data()
    {
        QTest::addColumn<bool>("sourceThere");
        QTest::addColumn<QString>("named");
        // Each row names the prefix the error must start with: the source when it is missing, and
        // the copy when the 1 MiB limit stops it.
        QTest::newRow("no source") << false << "from:";
        QTest::newRow("full disk") << true << "to:";
    }
    void copyWholeFails()
    {
        QFETCH(bool, sourceThere);
        QFETCH(QString, named);
        QTemporaryDir dir;
        const QString from = dir.filePath(QStringLiteral("from"));
        const QString to = dir.filePath(QStringLiteral("to"));
        // 3 MiB is three times the limit set below, so the copy fails while writing.
        if (sourceThere)
            QVERIFY(writeFileBytes(from, QByteArray(3 * 1024 * 1024, 'x')));
        QVERIFY(writeFileBytes(to, "former"));
        QString error;
        {
            FileSizeLimit limit;
            QVERIFY(limit.set(1024 * 1024));
            QVERIFY(!SaveFile::copyWhole(from, to, &error));
        }
        QVERIFY2(error.startsWith(named), qPrintable(error));
        QCOMPARE(fileBytes(to), QByteArray("former"));
        QCOMPARE(names(dir).contains(QStringLiteral("to")), true);
        // Only the missing-source row has no "from" file, so the folder holds one name there and
        // two otherwise.
        QCOMPARE(names(dir).size(), sourceThere ? 2 : 1);
    }
};

QTEST_GUILESS_MAIN(tst_SaveFile)
#include "tst_savefile.moc"
