/*
 * Tests the settings keeper's SaveSettings. It must write nine keys in their stored text form,
 * update the in-memory copy and the timers at once, and leave the bot's mode, running state, room,
 * status line and title alone. Each test creates a StoreAndData store before the BotRig, so the
 * bot reads and writes that store. Some tests seed keys with storeBuiltIn and call startUp so the
 * bot loads them before saving. Saved values come from modSettings::builtIn() or values(). Results
 * are read back with modSettings::ReadSetting, the keeper's settings() and the timers.
 */
#include "botrig.h"

#include "settings/botsettings.h"

namespace {

using Stored = StoredKeys;

// The nine "Section/Key" names SaveSettings writes; nineStoredKeys splits each at '/' into section
// and key for ReadSetting.
const QStringList AllKeys = {
    "General/Speed",
    "General/StartInAdv",
    "General/DefaultResponse",
    "AdvMode/DummyMsg",
    "AdvMode/RoomRepeat",
    "AdvMode/PMDuration",
    "AdvMode/AutoReply",
    "AdvMode/RoomList",
    "AdvMode/10Msg",
};

// The nine keys as the store holds them, "Section/Key" to text.
Stored nineStoredKeys()
{
    // Maps each full "Section/Key" name to the raw text read from the store, so whole maps can be
    // compared at once.
    Stored out;
    for (const QString &key : AllKeys) {
        const QStringList parts = key.split(QLatin1Char('/'));
        out.insert(key, modSettings::ReadSetting(parts.at(0), parts.at(1)));
    }
    return out;
}

// On/off of tmrRoomPost, tmrRoomChange and tmrSendPM, as "on off on".
QString timerStates(const BotController &bot)
{
    // The two minute timers report their state through Enabled(), while tmrSendPM reports through
    // isActive().
    const auto word = [](bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); };
    return QStringList { word(bot.timers()->tmrRoomPost()->Enabled()), word(bot.timers()->tmrRoomChange()->Enabled()),
        word(bot.timers()->tmrSendPM()->isActive()) }
        .join(QLatin1Char(' '));
}

// Arguments follow the dialog's fields in order. roomCycle fills pmDurationText, and the two
// minute fields are texts as typed, not numbers.
BotSettings values(qint16 speed, bool startInAdv, const QString &defaultResponse,
    const QString &dummy, const QString &roomRepeat, const QString &roomCycle, bool autoReply,
    const QStringList &rooms, const QStringList &messages)
{
    BotSettings v;
    v.Speed = speed;
    v.StartInAdv = startInAdv;
    v.DefaultResponse = defaultResponse;
    v.DummyMsg = dummy;
    v.roomRepeatText = roomRepeat;
    v.pmDurationText = roomCycle;
    v.AutoReply = autoReply;
    v.RoomList = rooms;
    v.DefaultMessages = messages;
    return v;
}

} // namespace

class tst_SaveSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void builtInValuesAreTheDialogsDefaults()
    {
        // The built-in values must match what the settings dialog shows before anything is saved.
        const BotSettings builtIn = modSettings::builtIn();
        QCOMPARE(builtIn.Speed, qint16(5));
        QCOMPARE(builtIn.StartInAdv, true);
        QCOMPARE(builtIn.DefaultResponse, "ok");
        QCOMPARE(builtIn.DummyMsg, "Hi");
        QCOMPARE(builtIn.roomRepeatText, "1");
        QCOMPARE(builtIn.pmDurationText, "5");
        QCOMPARE(builtIn.AutoReply, false);
        QCOMPARE(builtIn.RoomList, QStringList());
        QCOMPARE(builtIn.DefaultMessages, QStringList());
    }

    void writesTheNineKeysInTheirStoredForms_data()
    {
        QTest::addColumn<BotSettings>("saved");
        QTest::addColumn<Stored>("expected");

        QTest::newRow("built-in values")
            << modSettings::builtIn() << Stored(builtInKeys());

        Stored twoRooms = builtInKeys();
        // Each list is stored as items joined by commas, with a trailing comma. A comma inside an
        // item is written unescaped, so "Hello, there" stays as typed.
        twoRooms["AdvMode/RoomList"] = "India:1,Programming,";
        twoRooms["AdvMode/10Msg"] = "Visit us,Hello, there,";
        QTest::newRow("two rooms, a message with a comma") << values(5, true, "ok", "Hi", "1", "5",
            false, { "India:1", "Programming" }, { "Visit us", "Hello, there" })
                                                           << twoRooms;

        // Booleans are stored as "1" or "0" and speed in decimal. Texts keep their blanks and may
        // be non-numeric; an empty list gives "" and a one-item list "x,".
        QTest::newRow("flags the other way, texts as typed")
            << values(10, false, " a reply ", "", " 7 ", "ten", true, {}, { "x" })
            << Stored { { "General/Speed", "10" }, { "General/StartInAdv", "0" },
                   { "General/DefaultResponse", " a reply " }, { "AdvMode/DummyMsg", "" },
                   { "AdvMode/RoomRepeat", " 7 " }, { "AdvMode/PMDuration", "ten" },
                   { "AdvMode/AutoReply", "1" }, { "AdvMode/RoomList", "" },
                   { "AdvMode/10Msg", "x," } };
    }
    void writesTheNineKeysInTheirStoredForms()
    {
        QFETCH(BotSettings, saved);
        QFETCH(Stored, expected);
        // The store must exist before the rig, so the bot saves into that store.
        StoreAndData store;
        QVERIFY(store.isValid());
        BotRig rig;
        rig.bot.keeper()->SaveSettings(saved);
        QCOMPARE(nineStoredKeys(), expected);
        // After a save, the store reports that settings exist.
        QVERIFY(modSettings::SettingsExist());
    }

    // Every slider position gives 10000 / position milliseconds, the fraction dropped.
    void speedSetsTheAutoIMPace_data()
    {
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("interval");
        // Values of 10000 / speed with the fraction dropped: 10000 / 3 = 3333.33 gives 3333, and
        // 10000 / 7 = 1428.57 gives 1428.
        const int intervals[] = { 10000, 5000, 3333, 2500, 2000, 1666, 1428, 1250, 1111, 1000 };
        for (int speed = 1; speed <= 10; ++speed)
            QTest::addRow("%d", speed) << speed << intervals[speed - 1];
    }
    void speedSetsTheAutoIMPace()
    {
        QFETCH(int, speed);
        QFETCH(int, interval);
        StoreAndData store;
        QVERIFY(store.isValid());
        BotRig rig;
        BotSettings v = modSettings::builtIn();
        v.Speed = qint16(speed);
        rig.bot.keeper()->SaveSettings(v);
        QCOMPARE(rig.bot.keeper()->settings().Speed, qint16(speed));
        // The new speed reaches the send timer at once, with no restart.
        QCOMPARE(rig.bot.timers()->tmrSendPM()->interval(), interval);
    }

    void appliesTheCopiesAndMinuteIntervalsAtOnce()
    {
        StoreAndData store;
        QVERIFY(store.isValid());
        BotRig rig;
        rig.bot.keeper()->SaveSettings(
            values(3, true, "fine", "Hey", "4", "9", true, { "Games", "Music" }, { "one", "two" }));
        const BotSettings &s = rig.bot.keeper()->settings();
        QCOMPARE(s.Speed, qint16(3));
        QCOMPARE(s.StartInAdv, true);
        QCOMPARE(s.DefaultResponse, "fine");
        QCOMPARE(s.DummyMsg, "Hey");
        QCOMPARE(s.RoomRepeat, qint16(4));
        QCOMPARE(s.PMDuration, qint16(9));
        QCOMPARE(s.AutoReply, true);
        QCOMPARE(s.RoomList, QStringList({ "Games", "Music" }));
        QCOMPARE(s.DefaultMessages, QStringList({ "one", "two" }));
        // The minute timers take whole minutes as floats, and speed 3 gives the send timer 3333
        // ms.
        QCOMPARE(rig.bot.timers()->tmrRoomPost()->Interval(), 4.0f);
        QCOMPARE(rig.bot.timers()->tmrRoomChange()->Interval(), 9.0f);
        QCOMPARE(rig.bot.timers()->tmrSendPM()->interval(), 3333);
    }

    // A minute text is stored as typed; the copy and the timer take it only as a whole number.
    void minuteTextsThatAreNoWholeNumber_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("minutes");
        // Text that is not a number, empty text, or a number beyond qint16 (40000 > 32767) leaves
        // the copy and timers at the earlier 7.
        QTest::newRow("a word") << "ten" << 7;
        QTest::newRow("empty") << "" << 7;
        QTest::newRow("outside 16 bits") << "40000" << 7;
        // Blanks around a number are ignored, and 2.5 rounds half to even, giving 2.
        QTest::newRow("blanks around a number") << " 3 " << 3;
        QTest::newRow("a half, to the even neighbour") << "2.5" << 2;
    }
    void minuteTextsThatAreNoWholeNumber()
    {
        QFETCH(QString, typed);
        QFETCH(int, minutes);
        StoreAndData store;
        QVERIFY(store.isValid());
        // Seeds both minute keys with 7, so a kept value is distinguishable from the built-in "1"
        // and "5".
        storeBuiltIn({ { "AdvMode/RoomRepeat", "7" }, { "AdvMode/PMDuration", "7" } });
        BotRig rig;
        // startUp loads the stored keys into the keeper's copy, which the check below confirms.
        rig.bot.startUp();
        QCOMPARE(rig.bot.keeper()->settings().RoomRepeat, qint16(7));

        BotSettings v = modSettings::builtIn();
        v.roomRepeatText = typed;
        v.pmDurationText = typed;
        rig.bot.keeper()->SaveSettings(v);

        // The store always receives the text exactly as typed, whatever the copy makes of it.
        QCOMPARE(modSettings::ReadSetting("AdvMode", "RoomRepeat"), typed);
        QCOMPARE(modSettings::ReadSetting("AdvMode", "PMDuration"), typed);
        QCOMPARE(rig.bot.keeper()->settings().RoomRepeat, qint16(minutes));
        QCOMPARE(rig.bot.keeper()->settings().PMDuration, qint16(minutes));
        QCOMPARE(rig.bot.timers()->tmrRoomPost()->Interval(), float(minutes));
        QCOMPARE(rig.bot.timers()->tmrRoomChange()->Interval(), float(minutes));
    }

    // A start keeps its values for an empty stored list; a save does not.
    void emptyListsEmptyTheCopiesAtOnce()
    {
        StoreAndData store;
        QVERIFY(store.isValid());
        // Two rooms and one message, in the stored comma-terminated form.
        storeBuiltIn(
            { { "AdvMode/RoomList", "Programming,Games," }, { "AdvMode/10Msg", "Visit us," } });
        BotRig rig;
        rig.bot.startUp();
        QCOMPARE(rig.bot.keeper()->settings().RoomList, QStringList({ "Programming", "Games" }));
        // On start, the current room becomes the first room of the list.
        QCOMPARE(rig.bot.CurrentRoom(), "Programming");

        // The built-in values have empty lists, and the save empties both the copy and the stored
        // keys.
        rig.bot.keeper()->SaveSettings(modSettings::builtIn());

        QCOMPARE(rig.bot.keeper()->settings().RoomList, QStringList());
        QCOMPARE(rig.bot.keeper()->settings().DefaultMessages, QStringList());
        QCOMPARE(modSettings::ReadSetting("AdvMode", "RoomList"), QString());
        QCOMPARE(modSettings::ReadSetting("AdvMode", "10Msg"), QString());
        // The current room survives the room list being emptied.
        QCOMPARE(rig.bot.CurrentRoom(), "Programming");
    }

    // Mode, running state, room and the timers' on/off stay; StartInAdv waits for the next start.
    void changesNothingElse_data()
    {
        // Mode numbers follow the row names: 1 is Conversation, 2 Room Post, 3 Auto IM.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("startInAdv");
        QTest::newRow("Conversation Mode, stopped, saving StartInAdv") << 1 << false << true;
        QTest::newRow("Conversation Mode, running, saving StartInAdv") << 1 << true << true;
        QTest::newRow("Room Post Mode, running, clearing StartInAdv") << 2 << true << false;
        QTest::newRow("Auto IM Mode, running, saving StartInAdv") << 3 << true << true;
        QTest::newRow("Auto IM Mode, stopped, clearing StartInAdv") << 3 << false << false;
    }
    void changesNothingElse()
    {
        QFETCH(int, mode);
        QFETCH(bool, running);
        QFETCH(bool, startInAdv);
        StoreAndData store;
        QVERIFY(store.isValid());
        // Stores StartInAdv as off before the start, so the rows that save it on would show any
        // early effect.
        storeBuiltIn({ { "General/StartInAdv", "0" } });
        BotRig rig;
        BotController &bot = rig.bot;
        bot.startUp();
        bot.SelectMode(mode);
        if (running)
            bot.StartStop();
        rig.holdSendPM();
        // Captures timers, status line and title before the save; all are compared again after it.
        const QString timers = timerStates(bot);
        const QString status = bot.board()->statusLine();
        const QString title = bot.board()->title();

        BotSettings v = modSettings::builtIn();
        v.StartInAdv = startInAdv;
        // Speed and room list differ from the built-in values, so the save has changes to apply.
        v.Speed = 3;
        v.RoomList = QStringList { "Programming" };
        // The spies are attached just before the save, so they count only signals the save emits.
        QSignalSpy modeChanges(bot.board(), &StatusBoard::modeChanged);
        QSignalSpy runningChanges(bot.board(), &StatusBoard::runningChanged);
        bot.keeper()->SaveSettings(v);

        QCOMPARE(bot.keeper()->settings().StartInAdv, startInAdv);
        QCOMPARE(bot.BotMode(), mode);
        QCOMPARE(bot.BotRunning(), running);
        QCOMPARE(timerStates(bot), timers);
        // The room stays "India:1" even though the saved list holds only "Programming".
        QCOMPARE(bot.CurrentRoom(), "India:1");
        QCOMPARE(bot.board()->statusLine(), status);
        QCOMPARE(bot.board()->title(), title);
        QCOMPARE(modeChanges.size(), 0);
        QCOMPARE(runningChanges.size(), 0);
    }

    void theNextStartReadsBackWhatWasSaved()
    {
        StoreAndData store;
        QVERIFY(store.isValid());
        {
            BotRig rig;
            rig.bot.keeper()->SaveSettings(values(8, false, "sure", "Hello", "2", "6", true,
                { "India:1", "Programming" }, { "Visit us", "a, b" }));
        }
        BotRig rig;
        rig.bot.startUp();
        const BotSettings &s = rig.bot.keeper()->settings();
        QCOMPARE(s.Speed, qint16(8));
        QCOMPARE(s.StartInAdv, false);
        QCOMPARE(s.DefaultResponse, "sure");
        QCOMPARE(s.DummyMsg, "Hello");
        QCOMPARE(s.RoomRepeat, qint16(2));
        QCOMPARE(s.PMDuration, qint16(6));
        QCOMPARE(s.AutoReply, true);
        QCOMPARE(s.RoomList, QStringList({ "India:1", "Programming" }));
        QCOMPARE(rig.bot.CurrentRoom(), "India:1");
        // A comma inside a message divides it when it is read back.
        QCOMPARE(s.DefaultMessages, QStringList({ "Visit us", "a", " b" }));
        // Speed 8 gives 10000 / 8 = 1250 ms between automatic sends.
        QCOMPARE(rig.bot.timers()->tmrSendPM()->interval(), 1250);
    }
};

QTEST_GUILESS_MAIN(tst_SaveSettings)
#include "tst_savesettings.moc"
