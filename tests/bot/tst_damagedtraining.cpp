// The bot's start-up with a damaged training file: the entries before the damage answer, and
// the status line says what was wrong and how many entries were read.
#include "botrig.h"

#include "bot/botcontroller.h"
#include "training/modDatabase.h"

#include <QFile>
#include <QTest>

// Writes a training file that breaks off partway through its last entry, then starts the bot on
// it; the entries read before the break must load and answer, and the status line must give the
// fault and the count.
class tst_damagedtraining : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startUpReportsADamagedTrainingFile()
    {
        StoreAndData data;
        QVERIFY(data.isValid());
        storeBuiltIn();
        // Empties the table first, so the entry count below reflects only this start-up's load.
        modDatabase::clearTrainingTable();
        QByteArray bytes = "<XML>\r\n";
        for (int i = 0; i < 10000; ++i)
            bytes += "<Entry><Message>hello " + QByteArray::number(i)
                + "</Message><Response1>hi</Response1><Response2></Response2>"
                  "<Response3></Response3></Entry>\r\n";
        bytes += "</XML>\r\n";
        QFile file(data.path() + QStringLiteral("/Data.xml"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Chopping 12 bytes removes the 8 of "</XML>\r\n" and then "y>\r\n", so the file ends
        // inside the closing tag of entry "hello 9999". That leaves 9999 whole entries, 0 to 9998.
        file.write(bytes.chopped(12));
        file.close();

        BotRig rig;
        rig.bot.startUp();
        QCOMPARE(modDatabase::EntryCount(), 9999);
        QCOMPARE(rig.bot.board()->statusLine(),
            QStringLiteral("Data.xml is damaged (it ends before </XML>): 9999 entries read; it "
                           "is kept as Data.damaged.xml at the next save"));
        // The last whole entry, 9998, still answers, so loading keeps everything read before the
        // break.
        QCOMPARE(
            modDatabase::FindResponse(QStringLiteral("hello 9998"), QStringLiteral("Response1")),
            QStringLiteral("hi"));
        // Leaves the shared training table empty for whatever runs next in the process.
        modDatabase::clearTrainingTable();
    }
};

QTEST_GUILESS_MAIN(tst_damagedtraining)
#include "tst_damagedtraining.moc"
