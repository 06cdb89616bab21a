
/*
 * Tests SettingsKeeper against a settings store held in an ini file inside a new temporary
 * directory for each test function. init points modSettings at that file, and each test seeds the
 * store with storeKeys or storeBuiltIn. A test then builds a keeper with the Defaults pacing,
 * spies on its signals and calls LoadSettings, sometimes followed by setPacing, setReconnect or
 * SaveSettings. It compares the emitted arguments, the keeper's state and the stored keys. The
 * anonymous helpers turn spy recordings into text or bools, so a whole emission history fits in
 * one QCOMPARE.
 */
#include "settings/schema.h"
#include "settings/settingskeeper.h"
#include "tests/support/storedsettings.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

using Stored = StoredKeys;
using Pacing = SettingsKeeper::Pacing;

// Fields are in rate, burst, pmLimit order, as paceText reads them; the "nothing stored" row
// expects exactly these back as "5 10 30".
const Pacing Defaults { 5, 10, 30 };

// Gives the form the data rows use for a pace: setPacing(1, 2, 3) is expected as "1 2 3".
QString paceText(int rate, int burst, int pmLimit)
{
    return QStringLiteral("%1 %2 %3").arg(rate).arg(burst).arg(pmLimit);
}

QString paceText(const Pacing &p)
{
    return paceText(p.rate, p.burst, p.pmLimit);
}

// Reads the first three arguments of each recorded pacingApplied emission as ints, in the order
// they were emitted.
QStringList pacesOf(const QSignalSpy &spy)
{
    QStringList out;
    for (const QList<QVariant> &args : spy)
        out.append(paceText(args.at(0).toInt(), args.at(1).toInt(), args.at(2).toInt()));
    return out;
}

// Reads the first argument of each reconnectApplied emission, so a load then a save compare as {
// true, false }.
QList<bool> switchesOf(const QSignalSpy &spy)
{
    QList<bool> out;
    for (const QList<QVariant> &args : spy)
        out.append(args.at(0).toBool());
    return out;
}

} // namespace

class tst_SettingsKeeper : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Replacing m_dir destroys the previous QTemporaryDir and its files, so each test starts with
    // no store except what it seeds itself.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        modSettings::useStoreFile(m_dir->filePath(QStringLiteral("Ntly2.ini")));
    }
    // The directory itself is removed only when the next init replaces m_dir or the test object is
    // destroyed.
    void cleanup() { modSettings::useStoreFile(QString()); }

    // The first start stores the built-in values as the settings dialog's Save would, with no
    // dialog, and applies them; a store holding every key but "Speed" counts as empty, and a
    // reconnection stored already is kept. The next start reads them back: no first start, and
    // StartInAdv set, so it starts in Room Post Mode.
    void firstStartStoresTheBuiltInSettings_data()
    {
        QTest::addColumn<Stored>("before");
        QTest::addColumn<bool>("reconnect");
        QTest::newRow("empty store") << Stored() << false;
        // Even with these values present, the test expects a first start and exactly builtInKeys
        // afterwards, so "Yo", "Games," and the rest are overwritten. Reconnect is absent here, so
        // "0" is expected.
        QTest::newRow("every key but Speed") << Stored { { "General/StartInAdv", "0" },
            { "General/DefaultResponse", "later" }, { "AdvMode/DummyMsg", "Yo" },
            { "AdvMode/RoomRepeat", "3" }, { "AdvMode/PMDuration", "4" },
            { "AdvMode/AutoReply", "1" }, { "AdvMode/RoomList", "Games," },
            { "AdvMode/10Msg", "m," } } << false;
        QTest::newRow("StartInAdv and a room list, no Speed")
            << Stored { { "General/StartInAdv", "1" }, { "AdvMode/RoomList", "Programming," } }
            << false;
        // Only Reconnect is stored; it survives the first start as "1" while every other key
        // becomes built-in.
        QTest::newRow("a stored reconnection") << Stored { { "General/Reconnect", "1" } } << true;
    }
    void firstStartStoresTheBuiltInSettings()
    {
        QFETCH(Stored, before);
        QFETCH(bool, reconnect);
        storeKeys(before);
        SettingsKeeper keeper(Defaults);
        QSignalSpy saved(&keeper, &SettingsKeeper::saved);
        QSignalSpy applied(&keeper, &SettingsKeeper::settingsApplied);
        QSignalSpy reconnects(&keeper, &SettingsKeeper::reconnectApplied);
        keeper.LoadSettings();

        QVERIFY(keeper.isFirstStart());
        QVERIFY(modSettings::SettingsExist());
        // The whole store must equal the built-in keys, so no seeded value outlives the first
        // start, apart from Reconnect, which the next line checks.
        QCOMPARE(storedKeys(), builtInKeys());
        QCOMPARE(modSettings::ReadSetting("General", "Reconnect"), reconnect ? "1" : "0");
        BotSettings builtIn = modSettings::builtIn();
        // The expected settings are the built-in ones carrying whatever reconnection the store
        // already had.
        builtIn.reconnect = reconnect;
        QCOMPARE(saved.size(), 1);
        // The saved signal carries the settings as a QVariant holding a BotSettings.
        QCOMPARE(saved.constFirst().constFirst().value<BotSettings>(), builtIn);
        QCOMPARE(keeper.settings(), builtIn);
        const BotSettings &s = keeper.settings();
        QCOMPARE(s.Speed, qint16(5));
        QCOMPARE(s.StartInAdv, true);
        QCOMPARE(s.DefaultResponse, "ok");
        QCOMPARE(s.DummyMsg, "Hi");
        QCOMPARE(s.RoomRepeat, qint16(1));
        QCOMPARE(s.PMDuration, qint16(5));
        QCOMPARE(s.AutoReply, false);
        QCOMPARE(s.RoomList, QStringList());
        QCOMPARE(s.DefaultMessages, QStringList());
        QCOMPARE(applied.size(), 1);
        QCOMPARE(applied.constFirst().constFirst().value<BotSettings>(), builtIn);
        QCOMPARE(keeper.reconnect(), reconnect);
        // Only the last reconnectApplied emission is checked, as the value this run ends with.
        QCOMPARE(switchesOf(reconnects).constLast(), reconnect);
        // The stored room list is not taken: this run stays in the built-in room.
        QVERIFY(!keeper.roomListRead());
        // What the settings dialog then shows is what was stored.
        QCOMPARE(keeper.shownValues(), builtIn);

        // A second keeper on the same store file shows that the first start wrote everything it
        // needs to read back.
        SettingsKeeper next(Defaults);
        next.LoadSettings();
        QVERIFY(!next.isFirstStart());
        QCOMPARE(next.settings(), builtIn);
    }

    // The pace and reconnection given from outside win over the store, before or after the
    // start-up, and over every save; the store still gets what the dialog saves.
    void givenPacingWinsOverTheStore_data()
    {
        QTest::addColumn<bool>("givenBeforeStartUp");
        QTest::addColumn<QStringList>("applied");
        QTest::newRow("given before the start-up") << true << QStringList { "1 2 3" };
        // Set after the start-up, the store's 9 8 7 is applied at load first and then replaced by
        // the given 1 2 3.
        QTest::newRow("given after the start-up") << false << QStringList { "9 8 7", "1 2 3" };
    }
    void givenPacingWinsOverTheStore()
    {
        QFETCH(bool, givenBeforeStartUp);
        QFETCH(QStringList, applied);
        // Built-in store with pacing 9 8 7, so a result of "1 2 3" can only come from setPacing.
        storeBuiltIn({ { "General/SendRate", "9" }, { "General/SendBurst", "8" },
            { "General/PMLimit", "7" } });
        SettingsKeeper keeper(Defaults);
        QSignalSpy paces(&keeper, &SettingsKeeper::pacingApplied);
        if (givenBeforeStartUp)
            keeper.setPacing(1, 2, 3);
        keeper.LoadSettings();
        if (!givenBeforeStartUp)
            keeper.setPacing(1, 2, 3);
        // The save must add no pacing emission; applied lists every emission the keeper makes.
        keeper.SaveSettings(modSettings::builtIn());

        QCOMPARE(pacesOf(paces), applied);
        QCOMPARE(paceText(keeper.pacing()), "1 2 3");
    }

    void storedPacingOverTheDefaults_data()
    {
        QTest::addColumn<Stored>("stored");
        QTest::addColumn<QString>("pace");
        QTest::newRow("nothing stored") << Stored() << "5 10 30";
        // Zero is taken as a count and " 4 " is trimmed, giving "0 4 12".
        QTest::newRow("all three") << Stored { { "General/SendRate", "0" },
            { "General/SendBurst", " 4 " }, { "General/PMLimit", "12" } }
                                   << "0 4 12";
        // A negative number, a word and a fraction each fall back to their default.
        QTest::newRow("not counts") << Stored { { "General/SendRate", "-1" },
            { "General/SendBurst", "many" }, { "General/PMLimit", "2.5" } }
                                    << "5 10 30";
    }
    void storedPacingOverTheDefaults()
    {
        QFETCH(Stored, stored);
        QFETCH(QString, pace);
        storeBuiltIn(stored);
        SettingsKeeper keeper(Defaults);
        QSignalSpy paces(&keeper, &SettingsKeeper::pacingApplied);
        keeper.LoadSettings();
        QCOMPARE(pacesOf(paces), QStringList { pace });
        QCOMPARE(paceText(keeper.pacing()), pace);
    }

    void givenReconnectionWinsOverTheStoreAndSaves_data()
    {
        QTest::addColumn<bool>("given");
        QTest::addColumn<bool>("givenBeforeStartUp");
        QTest::newRow("off, given before the start-up") << false << true;
        QTest::newRow("off, given after the start-up") << false << false;
        QTest::newRow("on, given before the start-up") << true << true;
        QTest::newRow("on, given after the start-up") << true << false;
    }
    void givenReconnectionWinsOverTheStoreAndSaves()
    {
        QFETCH(bool, given);
        QFETCH(bool, givenBeforeStartUp);
        // The store holds the opposite of the given value, so the outcome shows which one won.
        storeBuiltIn({ { "General/Reconnect", given ? "0" : "1" } });
        SettingsKeeper keeper(Defaults);
        if (givenBeforeStartUp)
            keeper.setReconnect(given);
        keeper.LoadSettings();
        if (!givenBeforeStartUp)
            keeper.setReconnect(given);
        QCOMPARE(keeper.reconnect(), given);

        // The spy is created after the start-up, so it counts only what the save emits.
        QSignalSpy switches(&keeper, &SettingsKeeper::reconnectApplied);
        BotSettings values = modSettings::builtIn();
        values.reconnect = !given;
        keeper.SaveSettings(values);
        // While a given value holds, a save emits no reconnectApplied, even though the dialog's
        // choice differs.
        QCOMPARE(switches.size(), 0);
        QCOMPARE(keeper.reconnect(), given);
        // The dialog's choice is stored and kept in the copies, for the next run.
        QCOMPARE(keeper.settings().reconnect, !given);
        QCOMPARE(modSettings::ReadSetting("General", "Reconnect"), given ? "0" : "1");
    }

    // Without a word from outside, the store's reconnection and then each save's apply.
    void reconnectionFollowsTheStoreAndSaves()
    {
        storeBuiltIn({ { "General/Reconnect", "1" } });
        SettingsKeeper keeper(Defaults);
        QSignalSpy switches(&keeper, &SettingsKeeper::reconnectApplied);
        keeper.LoadSettings();
        QCOMPARE(keeper.reconnect(), true);
        BotSettings values = modSettings::builtIn();
        values.reconnect = false;
        keeper.SaveSettings(values);
        // The store's "1" is applied at load, then the saved false.
        QCOMPARE(switchesOf(switches), QList<bool>({ true, false }));
        QCOMPARE(keeper.reconnect(), false);
    }

    // One conversion of a minute text wherever it comes from: the text as it is, the number
    // where it gives one; where it gives none the number is what it was: the built-in one for
    // the dialog, the initial 0 at a start, the last one at a save.
    void minuteTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("started");
        QTest::addColumn<int>("saved");
        QTest::newRow("a number") << "7" << 7 << 7 << 7;
        QTest::newRow("blanks around a number") << " 3 " << 3 << 3 << 3;
        // 2.5 lies halfway, so rounding goes to the even 2 rather than up to 3.
        QTest::newRow("a half, to the even neighbour") << "2.5" << 2 << 2 << 2;
        // Shown is 1, the built-in RoomRepeat that firstStartStoresTheBuiltInSettings also checks.
        // Saved is 4, left by the save of "4" just before.
        QTest::newRow("a word") << "ten" << 1 << 0 << 4;
        QTest::newRow("empty") << "" << 1 << 0 << 4;
        // 40000 exceeds the qint16 maximum of 32767, so it gives no number.
        QTest::newRow("outside 16 bits") << "40000" << 1 << 0 << 4;
    }
    void minuteTexts()
    {
        QFETCH(QString, text);
        QFETCH(int, shown);
        QFETCH(int, started);
        QFETCH(int, saved);
        storeBuiltIn({ { "AdvMode/RoomRepeat", text } });
        SettingsKeeper keeper(Defaults);
        // shownValues already reads the store before LoadSettings runs.
        QCOMPARE(keeper.shownValues().roomRepeatText, text);
        QCOMPARE(keeper.shownValues().RoomRepeat, qint16(shown));
        keeper.LoadSettings();
        QCOMPARE(keeper.settings().roomRepeatText, text);
        QCOMPARE(keeper.settings().RoomRepeat, qint16(started));

        BotSettings values = modSettings::builtIn();
        // This first save sets the number to 4, so that the second save's fallback can be seen.
        values.roomRepeatText = QStringLiteral("4");
        keeper.SaveSettings(values);
        values.roomRepeatText = text;
        keeper.SaveSettings(values);
        QCOMPARE(keeper.settings().roomRepeatText, text);
        QCOMPARE(keeper.settings().RoomRepeat, qint16(saved));
        // The store keeps the text exactly as given, even when it yields no number.
        QCOMPARE(modSettings::ReadSetting("AdvMode", "RoomRepeat"), text);
    }

private:
    // Owned by the test object; it must outlive each test, because the store file lies inside it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// The tests run without a GUI application; only the event loop and signals are needed.
QTEST_GUILESS_MAIN(tst_SettingsKeeper)
#include "tst_settingskeeper.moc"
