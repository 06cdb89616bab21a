/*
 * Drives the bot controller through a BotRig and checks what it shows: startup from stored
 * settings, start/stop and mode switching as seen on three timers, joins and drops against a local
 * test server or scripted peer, status lines and titles, activity counts on the rig's clock, and
 * saving the discussion. Tests that read settings or the data folder first build a StoreAndData,
 * check it is valid, and store their keys before the rig exists, because the bot reads them in
 * startUp. timerStates turns the timers into three words, and switchAllTimersOn forces them on, so
 * each step compares one short string.
 */
#include "botrig.h"
#include "tests/support/failedlogin.h"
#include "tests/support/scriptedpeer.h"
#include "tests/support/spystrings.h"

#include "bot/botactivity.h"
#include "bot/chatlog.h"
#include "bot/replyengine.h"
#include "bot/reconnector.h"
#include "bot/roomwork.h"
#include "bot/sendqueue.h"

#include <QFile>

namespace {

using Settings = QMap<QString, QString>;

// Prefix of every expected window title; title() appends the state in parentheses after it.
const QString Title = QStringLiteral("Natterly 2.00");

QString title(const QString &state)
{
    // For example title("Started") yields the prefix followed by " ( Started )", which the tests
    // compare with board()->title().
    return Title + QStringLiteral(" ( ") + state + QStringLiteral(" )");
}

// On/off of tmrRoomPost, tmrRoomChange and tmrSendPM, as "on off on".
QString timerStates(const BotController &bot)
{
    // The two room timers are read through Enabled() and tmrSendPM through isActive(), matching
    // how switchAllTimersOn switches each of them on.
    const auto word = [](bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); };
    return QStringList { word(bot.timers()->tmrRoomPost()->Enabled()), word(bot.timers()->tmrRoomChange()->Enabled()),
        word(bot.timers()->tmrSendPM()->isActive()) }
        .join(QLatin1Char(' '));
}

// Starting from all three on shows which timers a stop or start switches off and which it leaves
// alone; without this a timer that is merely left alone would look the same as one switched off.
void switchAllTimersOn(BotController &bot)
{
    bot.timers()->tmrRoomPost()->setEnabled(true);
    bot.timers()->tmrRoomChange()->setEnabled(true);
    bot.timers()->tmrSendPM()->start();
}

ServerSettings serverWithTopic()
{
    // connectAndJoin compares the chat log's topic piece with the topic of whichever of these two
    // rooms the bot joins.
    ServerSettings s = testSettings();
    s.topics.insert(QStringLiteral("India:1"), QStringLiteral("Welcome to India"));
    s.topics.insert(QStringLiteral("Programming"), QStringLiteral("Code talk"));
    return s;
}

} // namespace

// Each slot builds its own rig, so no state passes from one test or data row to the next except
// what StoreAndData leaves in place.
class tst_BotController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Mode numbers run from 1 to 3; only mode 1 has a menu caption that differs from its button
    // caption.
    void modesTableTexts_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("menuCaption");
        QTest::addColumn<QString>("buttonCaption");
        QTest::newRow("1") << 1 << "Conversation Mode"
                           << "Simple Answer Mode";
        QTest::newRow("2") << 2 << "Room Post Mode"
                           << "Room Adv. Mode";
        QTest::newRow("3") << 3 << "Auto IM Mode"
                           << "Auto IM Mode";
    }
    void modesTableTexts()
    {
        QFETCH(int, mode);
        QFETCH(QString, menuCaption);
        QFETCH(QString, buttonCaption);
        const ModeTimers::ModeRow &row = ModeTimers::modeRow(mode);
        QCOMPARE(int(row.mode), mode);
        QCOMPARE(QString::fromLatin1(row.menuCaption), menuCaption);
        QCOMPARE(QString::fromLatin1(row.buttonCaption), buttonCaption);
        // modeRow must hand back the entry of Modes at index mode - 1, which lets the other tests
        // look captions up in Modes directly.
        QCOMPARE(&ModeTimers::Modes[mode - 1], &row);
    }

    // A rig on which startUp is never called already names its timers and sets tmrSendPM to 3000
    // ms, with nothing running, joined or connected.
    void constructedState()
    {
        BotRig rig;
        BotController &bot = rig.bot;
        QCOMPARE(bot.YCht()->objectName(), "YCht");
        QCOMPARE(bot.timers()->tmrRoomPost()->objectName(), "tmrRoomPost");
        QCOMPARE(bot.timers()->tmrRoomChange()->objectName(), "tmrRoomChange");
        QCOMPARE(bot.timers()->tmrSendPM()->objectName(), "tmrSendPM");
        QCOMPARE(bot.timers()->tmrSendPM()->interval(), 3000);
        QCOMPARE(timerStates(bot), "off off off");
        // Construction alone leaves two entries in the rig's ticks.
        QCOMPARE(rig.ticks.size(), 2);
        QCOMPARE(bot.board()->title(), title("Not Logged In"));
        QVERIFY(!bot.BotRunning());
        QVERIFY(!bot.HasJoinedRoom());
        QVERIFY(!bot.isConnected());
        QCOMPARE(bot.board()->startStopCaption(), "Start Bot");
        QCOMPARE(bot.chatters()->header(), "Room :");
    }

    // Each row gives the stored keys, then what startUp must produce: mode, the status lines in
    // order, current room, room list and tmrSendPM interval.
    void startUp_data()
    {
        QTest::addColumn<Settings>("stored");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("statusLines");
        QTest::addColumn<QString>("room");
        QTest::addColumn<QStringList>("rooms");
        QTest::addColumn<int>("sendPMInterval");

        // Room Post Mode announces itself by its button caption "Adv. Mode"; both rows end on "Not
        // Connected", which stays as the status line.
        const QStringList advLines { "Starting in Adv. Mode", "Not Connected" };
        // The first start is the settings keeper's (tst_settingskeeper) and the program's
        // (tst_frmMain::firstStartStoresTheBuiltInSettings).
        QTest::newRow("built-in settings start in Room Post Mode")
            << Settings() << 2 << advLines << "India:1" << QStringList() << 2000;
        // StartInAdv "0" selects mode 1, and the status line names that mode's button caption,
        // ending with a full stop.
        QTest::newRow("StartInAdv 0")
            << Settings { { "General/StartInAdv", "0" } } << 1
            << QStringList { "Starting in Simple Answer Mode.", "Not Connected" } << "India:1"
            << QStringList() << 2000;
        // The trailing comma ends the last entry: "Programming,India:1," gives two rooms, and the
        // first becomes the current room.
        QTest::newRow("two rooms")
            << Settings { { "AdvMode/RoomList", "Programming,India:1," } } << 2 << advLines
            << "Programming" << QStringList { "Programming", "India:1" } << 2000;
        // Without a comma the stored value gives an empty room list and the current room stays at
        // India:1.
        QTest::newRow("one room without its comma")
            << Settings { { "AdvMode/RoomList", "Programming" } } << 2 << advLines << "India:1"
            << QStringList() << 2000;
    }
    void startUp()
    {
        QFETCH(Settings, stored);
        QFETCH(int, mode);
        QFETCH(QStringList, statusLines);
        QFETCH(QString, room);
        QFETCH(QStringList, rooms);
        QFETCH(int, sendPMInterval);

        StoreAndData store;
        QVERIFY(store.isValid());
        // Stored before the rig is built; startUp is what reads them.
        storeBuiltIn(stored);

        BotRig rig;
        BotController &bot = rig.bot;
        // The spy starts before startUp so it catches both lines that startUp writes, in the order
        // written.
        QSignalSpy lines(bot.board(), &StatusBoard::statusLineChanged);
        bot.startUp();

        // Even the row with no stored keys counts as a later start, because storeBuiltIn has
        // already written the settings.
        QVERIFY(!bot.keeper()->isFirstStart());
        QCOMPARE(bot.BotMode(), mode);
        QCOMPARE(bot.board()->modeButtonCaption(),
            QString::fromLatin1(ModeTimers::Modes[mode - 1].buttonCaption));
        QCOMPARE(spyStrings(lines), statusLines);
        QCOMPARE(bot.board()->statusLine(), "Not Connected");
        QCOMPARE(bot.CurrentRoom(), room);
        QCOMPARE(bot.keeper()->settings().RoomList, rooms);
        // Every row here ends at 2000 ms, unlike the 3000 ms of a rig whose startUp never ran.
        QCOMPARE(bot.timers()->tmrSendPM()->interval(), sendPMInterval);
        QCOMPARE(bot.board()->title(), title("Not Logged In"));
        QCOMPARE(bot.board()->startStopCaption(), "Start Bot");
        QCOMPARE(timerStates(bot), "off off off");
        QCOMPARE(bot.board()->messageSentText(), QString());
        QCOMPARE(bot.board()->messageReceivedText(), QString());
        // startUp also points the connection at the local login and chat ports.
        QCOMPARE(bot.YCht()->Server_Login(), "localhost:8080");
        QCOMPARE(bot.YCht()->Server_Chat(), "localhost:8002");
    }

    // storeKeys writes only these keys, so each setting below comes from its own key: Speed 4
    // gives 10000 / 4 = 2500 ms, " 7 " is trimmed to 7, "-1" reads as true, "False" as false, and
    // DefaultResponse keeps its spaces.
    void startUpReadsEverySetting()
    {
        StoreAndData store;
        QVERIFY(store.isValid());
        storeKeys({ { "General/Speed", "4" }, { "General/StartInAdv", "False" },
            { "General/DefaultResponse", "  sure  " }, { "AdvMode/DummyMsg", "Hey" },
            { "AdvMode/RoomRepeat", "2" }, { "AdvMode/PMDuration", " 7 " },
            { "AdvMode/AutoReply", "-1" }, { "AdvMode/RoomList", "Lounge,Games," },
            { "AdvMode/10Msg", "one,two,three," } });
        // Data.xml is the training table that startUp loads; one entry with only Response1 filled,
        // lines ending in CR LF.
        QFile data(store.path() + QStringLiteral("/Data.xml"));
        QVERIFY(data.open(QIODevice::WriteOnly));
        data.write("<xml>\r\n<Entry><Message>hello</Message><Response1>hi there</Response1>"
                   "<Response2></Response2><Response3></Response3></Entry>\r\n</xml>\r\n");
        data.close();

        BotRig rig;
        BotController &bot = rig.bot;
        bot.startUp();

        const BotSettings &s = bot.keeper()->settings();
        QCOMPARE(s.Speed, 4);
        QCOMPARE(s.StartInAdv, false);
        QCOMPARE(s.DefaultResponse, "  sure  ");
        QCOMPARE(s.DummyMsg, "Hey");
        QCOMPARE(s.RoomRepeat, 2);
        QCOMPARE(s.PMDuration, 7);
        QCOMPARE(s.AutoReply, true);
        QCOMPARE(s.RoomList, QStringList({ "Lounge", "Games" }));
        QCOMPARE(s.DefaultMessages, QStringList({ "one", "two", "three" }));
        QCOMPARE(bot.CurrentRoom(), "Lounge");
        // StartInAdv false gives mode 1 even though the room list was read.
        QCOMPARE(bot.BotMode(), 1);
        QCOMPARE(bot.timers()->tmrSendPM()->interval(), 2500);
        // RoomRepeat becomes tmrRoomPost's interval and PMDuration becomes tmrRoomChange's, both
        // as floats.
        QCOMPARE(bot.timers()->tmrRoomPost()->Interval(), 2.0f);
        QCOMPARE(bot.timers()->tmrRoomChange()->Interval(), 7.0f);
        QCOMPARE(timerStates(bot), "off off off");
        // The loaded table holds the single entry, and "hello" finds "hi there" under Response1.
        QCOMPARE(modDatabase::EntryCount(), 1);
        QCOMPARE(modDatabase::FindResponse("hello", "Response1"), "hi there");
    }

    // A value that fails to convert leaves that setting at its initial value: "fast" and "often"
    // give 0, "yes" and "" give false, and "70000" gives 0 as well.
    void failedConversionsKeepTheInitialValues()
    {
        StoreAndData store;
        QVERIFY(store.isValid());
        storeBuiltIn({ { "General/Speed", "fast" }, { "General/StartInAdv", "yes" },
            { "AdvMode/RoomRepeat", "often" }, { "AdvMode/PMDuration", "70000" },
            { "AdvMode/AutoReply", "" } });

        BotRig rig;
        BotController &bot = rig.bot;
        QSignalSpy lines(bot.board(), &StatusBoard::statusLineChanged);
        bot.startUp();

        const BotSettings &s = bot.keeper()->settings();
        QCOMPARE(s.Speed, 0);
        QCOMPARE(s.StartInAdv, false);
        QCOMPARE(s.RoomRepeat, 0);
        QCOMPARE(s.PMDuration, 0);
        QCOMPARE(s.AutoReply, false);
        // The steps after a failed one still run.
        QCOMPARE(s.DummyMsg, "Hi");
        QCOMPARE(s.DefaultResponse, "ok");
        QCOMPARE(
            spyStrings(lines), QStringList({ "Starting in Simple Answer Mode.", "Not Connected" }));
        // Speed 0 is outside the accepted range, so the interval stays at 3000 ms.
        QCOMPARE(bot.timers()->tmrSendPM()->interval(), 3000);
    }

    // Speeds 1 to 10 give 10000 / speed ms with the fraction dropped: 3 gives 3333, 6 gives 1666,
    // 7 gives 1428.
    void sendPMPace_data()
    {
        QTest::addColumn<QString>("speed");
        QTest::addColumn<int>("interval");
        QTest::newRow("1") << "1" << 10000;
        QTest::newRow("3") << "3" << 3333;
        QTest::newRow("5") << "5" << 2000;
        QTest::newRow("6") << "6" << 1666;
        QTest::newRow("7") << "7" << 1428;
        QTest::newRow("10") << "10" << 1000;
        // 2.5 rounds half to even, to 2, and 10000 / 2 = 5000.
        QTest::newRow("2.5 rounds to even") << "2.5" << 5000;
        // Speeds outside 1 to 10, and text that is no number, leave the constructed 3000 ms.
        QTest::newRow("0 keeps 3000") << "0" << 3000;
        QTest::newRow("11 keeps 3000") << "11" << 3000;
        QTest::newRow("negative keeps 3000") << "-4" << 3000;
        QTest::newRow("a word keeps 3000") << "fast" << 3000;
    }
    void sendPMPace()
    {
        QFETCH(QString, speed);
        QFETCH(int, interval);
        StoreAndData store;
        QVERIFY(store.isValid());
        storeBuiltIn({ { "General/Speed", speed } });
        BotRig rig;
        rig.bot.startUp();
        QCOMPARE(rig.bot.timers()->tmrSendPM()->interval(), interval);
        // startUp sets the pace without starting the timer; only a start in a mode that uses it
        // does that.
        QVERIFY(!rig.bot.timers()->tmrSendPM()->isActive());
    }

    // The bot is running in mode 2 ("on on off") when applySettings replaces the settings, which
    // shows what an apply touches while running.
    void applySettingsSetsCopiesAndIntervals()
    {
        StoreAndData store;
        QVERIFY(store.isValid());
        storeBuiltIn();
        BotRig rig;
        BotController &bot = rig.bot;
        bot.startUp();
        bot.StartStop();
        QCOMPARE(timerStates(bot), "on on off");

        BotSettings s;
        s.Speed = 3;
        s.RoomRepeat = 4;
        s.PMDuration = 9;
        s.RoomList = QStringList { "Games" };
        s.DefaultMessages = QStringList { "m" };
        s.StartInAdv = false;
        bot.keeper()->applySettings(s);

        QCOMPARE(bot.keeper()->settings().RoomList, s.RoomList);
        QCOMPARE(bot.keeper()->settings().DefaultMessages, s.DefaultMessages);
        // Speed 3 gives 3333 ms, RoomRepeat 4 gives tmrRoomPost 4.0 and PMDuration 9 gives
        // tmrRoomChange 9.0, at once and without switching any timer.
        QCOMPARE(bot.timers()->tmrSendPM()->interval(), 3333);
        QCOMPARE(bot.timers()->tmrRoomPost()->Interval(), 4.0f);
        QCOMPARE(bot.timers()->tmrRoomChange()->Interval(), 9.0f);
        // Nothing else changes until the next start.
        QCOMPARE(bot.CurrentRoom(), "India:1");
        QCOMPARE(bot.BotMode(), 2);
        QVERIFY(bot.BotRunning());
        QCOMPARE(timerStates(bot), "on on off");

        // An out-of-range speed keeps the interval the previous apply set (3333), not the
        // constructed 3000.
        s.Speed = 0;
        bot.keeper()->applySettings(s);
        QCOMPARE(bot.timers()->tmrSendPM()->interval(), 3333);
    }

    // Start from all timers off, start from all on, stop from all on.
    void startAndStopByMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("startFromOff");
        QTest::addColumn<QString>("startFromOn");
        QTest::addColumn<QString>("stopFromOn");
        // Mode 1: a start switches all three off and a stop switches none off.
        QTest::newRow("Conversation Mode") << 1 << "off off off"
                                           << "off off off"
                                           << "on on on";
        // Mode 2: a start switches tmrRoomPost and tmrRoomChange on and a stop switches them off;
        // tmrSendPM is left as it was.
        QTest::newRow("Room Post Mode") << 2 << "on on off"
                                        << "on on on"
                                        << "off off on";
        // Mode 3: a start switches tmrRoomChange and tmrSendPM on and a stop switches them off;
        // tmrRoomPost is left as it was.
        QTest::newRow("Auto IM Mode") << 3 << "off on on"
                                      << "on on on"
                                      << "on off off";
    }
    void startAndStopByMode()
    {
        QFETCH(int, mode);
        QFETCH(QString, startFromOff);
        QFETCH(QString, startFromOn);
        QFETCH(QString, stopFromOn);
        BotRig rig;
        BotController &bot = rig.bot;
        // Selecting while stopped only sets the mode, so the first StartStop below starts from all
        // timers off.
        bot.SelectMode(mode);
        // The spies start after SelectMode, so they count only the three StartStop calls: one
        // running change and one title change each.
        QSignalSpy running(bot.board(), &StatusBoard::runningChanged);
        QSignalSpy titles(bot.board(), &StatusBoard::titleChanged);

        bot.StartStop();
        QCOMPARE(timerStates(bot), startFromOff);
        QVERIFY(bot.BotRunning());
        QCOMPARE(bot.board()->startStopCaption(), "Stop Bot");
        // A start puts both counters back to "0".
        QCOMPARE(bot.board()->messageSentText(), "0");
        QCOMPARE(bot.board()->messageReceivedText(), "0");
        QCOMPARE(bot.board()->statusLine(), "Started");
        QCOMPARE(bot.board()->title(), title("Started"));

        switchAllTimersOn(bot);
        bot.StartStop();
        QVERIFY(!bot.BotRunning());
        QCOMPARE(bot.board()->startStopCaption(), "Start Bot");
        QCOMPARE(bot.board()->statusLine(), "Stopped");
        QCOMPARE(bot.board()->title(), title("Stopped"));
        QCOMPARE(timerStates(bot), stopFromOn);

        switchAllTimersOn(bot);
        // Room posts count as sent even while stopped and without a connection: twelve ticks read
        // "12", and the next start resets the counter.
        for (int post = 0; post < 12; ++post)
            bot.tmrRoomPost_Elapsed();
        QCOMPARE(bot.board()->messageSentText(), "12");
        bot.StartStop();
        QCOMPARE(timerStates(bot), startFromOn);
        QCOMPARE(bot.board()->messageSentText(), "0");

        QCOMPARE(running.size(), 3);
        QCOMPARE(titles.size(), 3);
    }

    // Every pair, including a mode chosen again, stops the bot first; each mode's stop, after its
    // own start, leaves all three timers off.
    void selectModeWhileRunningStopsFirst_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("timers");
        QTest::newRow("Room Post to Auto IM") << 2 << 3 << "off off off";
        QTest::newRow("Auto IM to Room Post") << 3 << 2 << "off off off";
        QTest::newRow("Conversation to itself") << 1 << 1 << "off off off";
        QTest::newRow("Room Post to itself") << 2 << 2 << "off off off";
        QTest::newRow("Auto IM to Conversation") << 3 << 1 << "off off off";
    }
    void selectModeWhileRunningStopsFirst()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, timers);
        BotRig rig;
        BotController &bot = rig.bot;
        bot.SelectMode(from);
        bot.StartStop();
        QVERIFY(bot.BotRunning());

        QSignalSpy lines(bot.board(), &StatusBoard::statusLineChanged);
        QSignalSpy modes(bot.board(), &StatusBoard::modeChanged);
        // Spied after the start, so these hold only what SelectMode emits: one "Stopped" line and
        // one modeChanged carrying the new mode.
        bot.SelectMode(to);
        QVERIFY(!bot.BotRunning());
        QCOMPARE(spyStrings(lines), QStringList { "Stopped" });
        QCOMPARE(bot.board()->title(), title("Stopped"));
        QCOMPARE(bot.board()->startStopCaption(), "Start Bot");
        QCOMPARE(bot.BotMode(), to);
        QCOMPARE(bot.board()->modeButtonCaption(),
            QString::fromLatin1(ModeTimers::Modes[to - 1].buttonCaption));
        QCOMPARE(modes.size(), 1);
        QCOMPARE(modes.constFirst().constFirst().toInt(), to);
        QCOMPARE(timerStates(bot), timers);
    }

    // While stopped, SelectMode changes the mode and its caption but writes no status line or
    // title and touches no timer.
    void selectModeWhileStoppedOnlySetsTheMode()
    {
        BotRig rig;
        BotController &bot = rig.bot;
        QSignalSpy lines(bot.board(), &StatusBoard::statusLineChanged);
        QSignalSpy titles(bot.board(), &StatusBoard::titleChanged);
        bot.SelectMode(3);
        QCOMPARE(bot.BotMode(), 3);
        QCOMPARE(bot.board()->modeButtonCaption(), "Auto IM Mode");
        QVERIFY(!bot.BotRunning());
        QCOMPARE(lines.size(), 0);
        QCOMPARE(titles.size(), 0);
        QCOMPARE(timerStates(bot), "off off off");

        // 0 and 4 lie outside 1 to 3 and leave the mode at 3.
        bot.SelectMode(0);
        bot.SelectMode(4);
        QCOMPARE(bot.BotMode(), 3);
    }

    void awayShowsItsText()
    {
        BotRig rig;
        // The away text reaches the status line unchanged, markup included.
        rig.bot.ycht_Away(QStringLiteral("<b>gone</b> fishing"));
        QCOMPARE(rig.bot.board()->statusLine(), "<b>gone</b> fishing");
    }

    // A login against the local server: the connection asks for CurrentRoom, and its join
    // resets the user list, writes the room into the chat log and starts the bot.
    void connectAndJoin_data()
    {
        QTest::addColumn<QString>("storedRooms");
        QTest::addColumn<QString>("room");
        QTest::addColumn<QString>("topic");
        QTest::newRow("built-in room") << ""
                                       << "India:1"
                                       << "Welcome to India";
        QTest::newRow("first of the room list") << "Programming,India:1,"
                                                << "Programming"
                                                << "Code talk";
    }
    // With an empty stored list the bot joins India:1; with a list it joins the first entry, and
    // the chat log shows that room's topic.
    void connectAndJoin()
    {
        QFETCH(QString, storedRooms);
        QFETCH(QString, room);
        QFETCH(QString, topic);
        StoreAndData store;
        QVERIFY(store.isValid());
        storeBuiltIn({ { "General/StartInAdv", "0" }, { "AdvMode/RoomList", storedRooms } });
        auto server = startServer(serverWithTopic());
        QVERIFY(server);
        // amy joins before the bot, so the user list after the join holds her first.
        auto amy = loggedIn(*server, QStringLiteral("amy"));
        QVERIFY(amy);
        QVERIFY(joined(amy.get(), room));

        BotRig rig;
        BotController &bot = rig.bot;
        bot.startUp();
        // A stale name, to show that the join resets the user list rather than adding to it.
        bot.chatters()->append(QStringLiteral("left over"));
        QSignalSpy lines(bot.board(), &StatusBoard::statusLineChanged);
        QSignalSpy titles(bot.board(), &StatusBoard::titleChanged);
        QVERIFY(botJoined(bot, *server));

        QVERIFY(bot.isConnected());
        QCOMPARE(server->roomOf(QStringLiteral("natbot")), room);
        // The title goes to "Started" before it names the room, so the room title is the one left
        // showing.
        QCOMPARE(spyStrings(lines),
            QStringList({ "Connected. Joining Room " + room, "Join Successfull", "Started" }));
        QCOMPARE(spyStrings(titles),
            QStringList({ title("Connected"), title("Started"), title("Room : " + room) }));
        QCOMPARE(bot.chatters()->header(), room);
        QCOMPARE(bot.chatters()->names(), QStringList({ "amy", "natbot" }));
        QVERIFY(bot.BotRunning());
        QVERIFY(bot.HasJoinedRoom());
        QCOMPARE(bot.board()->messageSentText(), "0");
        QCOMPARE(bot.board()->messageReceivedText(), "0");
        // A start in Conversation Mode switches off what the join switched on.
        QCOMPARE(timerStates(bot), "off off off");

        // The join writes two pieces: CR LF and the room name in bold red 12 pt, then the topic in
        // italic red 12 pt with two CR LFs; the format for what follows is plain red 10 pt.
        const QList<ChatPiece> &pieces = bot.chatLog()->pieces();
        QCOMPARE(pieces.size(), 2);
        QCOMPARE(pieces.at(0).text, "\r\n" + room + " : ");
        QCOMPARE(pieces.at(0).colour, ChatLog::Red);
        QCOMPARE(pieces.at(0).bold, true);
        QCOMPARE(pieces.at(0).italic, false);
        QCOMPARE(pieces.at(0).pointSize, 12.0);
        QCOMPARE(pieces.at(1).text, topic + "\r\n\r\n");
        QCOMPARE(pieces.at(1).colour, ChatLog::Red);
        QCOMPARE(pieces.at(1).bold, false);
        QCOMPARE(pieces.at(1).italic, true);
        QCOMPARE(pieces.at(1).pointSize, 12.0);
        const ChatPiece next = bot.chatLog()->currentFormat();
        QCOMPARE(next.colour, ChatLog::Red);
        QCOMPARE(next.bold, false);
        QCOMPARE(next.italic, false);
        QCOMPARE(next.pointSize, 10.0);
    }

    void joinStartsInTheStoredMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("timers");
        QTest::newRow("Room Post Mode") << 2 << "on on off";
        QTest::newRow("Auto IM Mode") << 3 << "off on on";
    }
    // A join raised directly, without a connection, starts the bot in the selected mode with the
    // same timers as a start from all off.
    void joinStartsInTheStoredMode()
    {
        QFETCH(int, mode);
        QFETCH(QString, timers);
        BotRig rig;
        BotController &bot = rig.bot;
        bot.SelectMode(mode);
        bot.ycht_RoomJoined(QStringLiteral("India:1"), QStringLiteral("topic"));
        QVERIFY(bot.BotRunning());
        QCOMPARE(timerStates(bot), timers);
        QCOMPARE(bot.board()->statusLine(), "Started");
        QCOMPARE(bot.board()->title(), title("Room : India:1"));
    }

    // After a join in mode 2, closing the connection changes only the connection state, status
    // line and title; running, mode, timers, joined flag and the "Stop Bot" caption stay.
    void disconnectionLeavesTheBotRunning()
    {
        StoreAndData store;
        QVERIFY(store.isValid());
        storeBuiltIn();
        auto server = startServer();
        QVERIFY(server);
        BotRig rig;
        BotController &bot = rig.bot;
        bot.startUp();
        QVERIFY(botJoined(bot, *server));
        QCOMPARE(timerStates(bot), "on on off");

        QSignalSpy connected(bot.YCht(), &WSock::Connected);
        bot.YCht()->ychtClose();
        // Closing emits Connected exactly once.
        QCOMPARE(connected.size(), 1);
        QVERIFY(!bot.isConnected());
        QCOMPARE(bot.board()->statusLine(), "Disconnected");
        QCOMPARE(bot.board()->title(), title("Disconnected"));
        QCOMPARE(bot.board()->startStopCaption(), "Stop Bot");
        QVERIFY(bot.BotRunning());
        QCOMPARE(bot.BotMode(), 2);
        QCOMPARE(timerStates(bot), "on on off");
        QVERIFY(bot.HasJoinedRoom());
    }

    // The drop reaches the send queue through the bot: what waits is discarded, and the
    // status line that reconnection writes comes after the bot's own.
    void dropReachesQueueAndReconnection()
    {
        auto server = startServer();
        QVERIFY(server);
        BotRig rig;
        BotController &bot = rig.bot;
        // Pacing and reconnection are set before the join so that both apply to the drop below.
        bot.keeper()->setPacing(1, 1, 0);
        bot.keeper()->setReconnect(true);
        QVERIFY(botJoined(bot, *server));
        // Moves the rig's now forward by 60000 before the three sends; two of them wait in the
        // queue afterwards.
        rig.now += 60000;
        for (const char *text : { "one", "two", "three" })
            bot.sendRoomMessage(QString::fromLatin1(text));
        QCOMPARE(bot.sendQueue().length(), 2);

        QSignalSpy lines(bot.board(), &StatusBoard::statusLineChanged);
        // Destroying the server drops the connection; the spy started just before, so it holds
        // only the lines the drop causes.
        server.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!bot.isConnected(), 10000);
        QCOMPARE(bot.sendQueue().length(), 0);
        // The two waiting messages are discarded, not kept for after reconnection, and the discard
        // count records them.
        QCOMPARE(bot.sendQueue().discardedCount(), 2u);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0).constFirst().toString(), "Disconnected");
        QVERIFY(lines.at(1).constFirst().toString().startsWith("Reconnecting in "));
        QVERIFY(bot.reconnector().isWaiting());
    }

    // Each way a login fails shows on the status line as the connection words it, on one line,
    // once, and within its deadline.
    void failedLoginOnTheStatusLine_data()
    {
        // The way is passed as an int and cast back to FailedLogin::Way in the test.
        QTest::addColumn<int>("way");
        QTest::newRow("wrong password") << int(FailedLogin::WrongPassword);
        QTest::newRow("silent login server") << int(FailedLogin::SilentLoginServer);
        QTest::newRow("refused connection") << int(FailedLogin::RefusedConnection);
        QTest::newRow("full room") << int(FailedLogin::FullRoom);
    }
    void failedLoginOnTheStatusLine()
    {
        QFETCH(int, way);
        const FailedLogin failing { FailedLogin::Way(way) };
        BotRig rig;
        BotController &bot = rig.bot;
        bot.YCht()->setServer_Login(failing.loginServer());
        bot.YCht()->setServer_Chat(failing.chatServer());
        // The silent server's deadline, shortened; the others must come well before theirs.
        const bool silent = way == FailedLogin::SilentLoginServer;
        // 500 ms makes the silent server's login time out well within the 10 s wait; 60000 ms
        // makes any error from the other ways come from the failure itself, not from a timeout.
        bot.YCht()->setAnswerTimeout(silent ? 500 : 60000);
        QSignalSpy errors(bot.YCht(), &WSock::Error);
        QSignalSpy lines(bot.board(), &StatusBoard::statusLineChanged);
        // An earlier line already on the spy, so the count below checks that the error text
        // appears once, not that it is the only line.
        bot.board()->AddLog(QStringLiteral("Connecting...Please wait."));
        bot.login(QStringLiteral("natbot"), QStringLiteral("secret"));

        QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 10000);
        const QString text = errors.constFirst().constFirst().toString();
        // The status line holds the error flattened by ReplyEngine::asOneLine, without CR or LF.
        QCOMPARE(bot.board()->statusLine(), ReplyEngine::asOneLine(text));
        QVERIFY(!bot.board()->statusLine().contains(QLatin1Char('\n')));
        QVERIFY(!bot.board()->statusLine().contains(QLatin1Char('\r')));
        QCOMPARE(spyStrings(lines).count(bot.board()->statusLine()), 1);
        if (way == FailedLogin::WrongPassword)
            QVERIFY2(bot.board()->statusLine().contains(QLatin1String("Password")), qPrintable(text));
        if (silent)
            QCOMPARE(text, WSock::LoginTimeoutText);
        if (way == FailedLogin::RefusedConnection)
            QVERIFY2(text.contains(QString::number(failing.refusedPort())), qPrintable(text));
        if (way == FailedLogin::FullRoom)
            QCOMPARE(bot.board()->statusLine(), WSock::RoomFullText);
        QVERIFY(!bot.HasJoinedRoom());
    }

    // A timer that keeps sending without a connection shows its refusal once while it stands;
    // after another status line it shows again.
    void errorShownOnceWhileItStands()
    {
        // Without a connection and without a start, each room-post tick tries to send one of the
        // default messages.
        BotRig rig;
        BotController &bot = rig.bot;
        BotSettings s;
        s.DefaultMessages = QStringList { "m" };
        bot.keeper()->applySettings(s);
        QSignalSpy lines(bot.board(), &StatusBoard::statusLineChanged);
        for (int tick = 0; tick < 3; ++tick)
            bot.tmrRoomPost_Elapsed();
        // Three ticks in a row show the refusal once.
        QCOMPARE(spyStrings(lines), QStringList { WSock::NotConnectedText });
        // StartStop writes "Started", which lets the next refusal show again, but only once for
        // the two ticks.
        bot.StartStop();
        bot.tmrRoomPost_Elapsed();
        bot.tmrRoomPost_Elapsed();
        QCOMPARE(spyStrings(lines),
            QStringList({ WSock::NotConnectedText, "Started", WSock::NotConnectedText }));
        QCOMPARE(bot.board()->statusLine(), WSock::NotConnectedText);
    }

    // A session through the bot on its clock, across an hour: each PM by what became of it,
    // each post that went out, each automatic PM.
    void activityCounted()
    {
        StoreAndData store;
        QVERIFY(store.isValid());
        // The training table holds a single entry, "hello" answered by "hi there", so "what now"
        // finds no trained answer.
        modDatabase::clearTrainingTable();
        modDatabase::AppendEntry();
        modDatabase::setEntry(modDatabase::CurrentIndex(), { "hello", "hi there", "", "" });
        BotRig rig;
        BotController &bot = rig.bot;
        rig.holdSendPM();
        // One minute before 14:00, so the events before the clock moves fall into the 13:00 hour
        // and the rest into the 14:00 hour.
        rig.clock = QTime(13, 59, 0);
        BotSettings s;
        s.DefaultResponse = QStringLiteral("ok");
        s.DefaultMessages = QStringList { "m" };
        s.DummyMsg = QStringLiteral("Hi");
        bot.keeper()->applySettings(s);
        bot.keeper()->setPacing(0, 0, 2);
        bot.StartStop();
        bot.ycht_ReceivedPrivateMessage(QStringLiteral("amy"), QStringLiteral("hello"));
        bot.ycht_ReceivedPrivateMessage(QStringLiteral("amy"), QStringLiteral("what now"));
        bot.ycht_ReceivedPrivateMessage(QStringLiteral("amy"), QStringLiteral("hello"));
        bot.tmrRoomPost_Elapsed();

        rig.clock = QTime(14, 0, 1);
        bot.chatters()->append(QStringLiteral("bob"));
        // A single tick; the wait lets the automatic PM count reach 2 through the event loop.
        bot.tmrSendPM_Timer();
        QTRY_COMPARE(bot.activity()->total(BotActivity::AutoIM), 2u);
        bot.ycht_ReceivedPrivateMessage(QStringLiteral("bob"), QStringLiteral("hello"));
        bot.SelectMode(BotController::RoomPostMode); // stopped: not answered, not counted
        bot.ycht_ReceivedPrivateMessage(QStringLiteral("cat"), QStringLiteral("hello"));

        // The last hour slot starts at the clock's hour, 14:00, and the slot before it is 13:00;
        // each counts string lists one slot's counts in the activity's own order.
        const QList<BotActivity::Hour> hours = bot.activity()->hours();
        const auto counts = [](const BotActivity::Hour &h) {
            QStringList out;
            for (quint64 n : h.counts)
                out.append(QString::number(n));
            return out.join(QLatin1Char(' '));
        };
        QCOMPARE(hours.constLast().start, QDateTime(rig.day, QTime(14, 0)));
        QCOMPARE(counts(hours.at(22)), "1 1 1 1 0");
        QCOMPARE(counts(hours.at(23)), "1 0 0 0 2");
        // Two of the counted answers came from the training table, so the trained share is 2 of 3.
        QCOMPARE(bot.activity()->trainedShare(), 2.0 / 3.0);
    }

    // Tools > Change Room while running in Conversation Mode: the join switches tmrRoomChange on
    // and a stop in that mode leaves it on.
    void joinWhileRunningInConversationMode()
    {
        StoreAndData store;
        QVERIFY(store.isValid());
        storeBuiltIn({ { "General/StartInAdv", "0" } });
        auto server = startServer(serverWithTopic());
        QVERIFY(server);
        BotRig rig;
        BotController &bot = rig.bot;
        bot.startUp();
        // A start in mode 1 has switched every timer off.
        QVERIFY(botJoined(bot, *server));
        QCOMPARE(timerStates(bot), "off off off");

        // Spied after the first join, so these record only the join that changeRoom causes.
        QSignalSpy roomJoined(bot.YCht(), &WSock::RoomJoined);
        QSignalSpy lines(bot.board(), &StatusBoard::statusLineChanged);
        bot.changeRoom(QStringLiteral("Programming"));
        QVERIFY(roomJoined.wait(10000));
        QCOMPARE(server->roomOf(QStringLiteral("natbot")), "Programming");
        // The join moves the bot on the server and renames the user list header, but CurrentRoom
        // and the title keep India:1.
        QCOMPARE(bot.CurrentRoom(), "India:1");
        QCOMPARE(bot.chatters()->header(), "Programming");
        QCOMPARE(bot.board()->title(), title("Room : India:1"));
        QCOMPARE(spyStrings(lines), QStringList { "Join Successfull" });
        // The join switches tmrRoomChange on even in mode 1.
        QCOMPARE(timerStates(bot), "off on off");

        bot.StartStop();
        QVERIFY(!bot.BotRunning());
        QCOMPARE(timerStates(bot), "off on off");
    }

    // The tools hand their texts to the connection as they are; the peer sees the packets.
    void toolsPassTheirTextsOn_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("PM") << "pm"
                            << "hello there" << 113 << QByteArray("tell amy hello there");
        QTest::newRow("cancelled PM") << "pm"
                                      << "" << 113 << QByteArray("tell amy ");
        QTest::newRow("room message") << "room"
                                      << "hi all" << 65 << QByteArray("\x01hi all");
        QTest::newRow("cancelled room message") << "room"
                                                << "" << 65 << QByteArray("\x01");
        QTest::newRow("change room") << "change"
                                     << "Programming" << 113 << QByteArray("join Programming");
        QTest::newRow("cancelled change room") << "change"
                                               << "" << 113 << QByteArray("join ");
    }
    void toolsPassTheirTextsOn()
    {
        QFETCH(QString, tool);
        QFETCH(QString, text);
        QFETCH(int, type);
        QFETCH(QByteArray, payload);
        ScriptedPeer peer;
        BotRig rig;
        BotController &bot = rig.bot;
        bot.YCht()->setServer_Login(peer.loginServer());
        bot.YCht()->setServer_Chat(peer.chatServer());
        QSignalSpy connected(bot.YCht(), &WSock::Connected);
        bot.login(QStringLiteral("natbot"), QStringLiteral("secret"));
        QVERIFY(connected.wait(10000));
        // The connection's own join, then the tool's packet.
        QTRY_COMPARE_WITH_TIMEOUT(peer.packets.size(), 2, 10000);
        QCOMPARE(peer.packets.at(1).payload, QByteArray("join India:1"));
        bot.chatters()->append(QStringLiteral("amy"));
        // The selected row names the PM's receiver, which is why the payload reads "tell amy".
        bot.chatters()->setSelectedRow(0);

        if (tool == QLatin1String("pm"))
            QVERIFY(bot.sendPrivateMessageToSelected(text));
        else if (tool == QLatin1String("room"))
            bot.sendRoomMessage(text);
        else
            bot.changeRoom(text);
        QTRY_COMPARE_WITH_TIMEOUT(peer.packets.size(), 3, 10000);
        QCOMPARE(int(peer.packets.at(2).type), type);
        QCOMPARE(peer.packets.at(2).payload, payload);
        // None of the tools changes the current room, the status line or the chat log.
        QCOMPARE(bot.CurrentRoom(), "India:1");
        QCOMPARE(bot.board()->statusLine(), "Connected. Joining Room India:1");
        QCOMPARE(bot.chatLog()->pieces().size(), 0);
    }

    // Without a selected user nothing is sent and the status line explains why; once a row is
    // selected the send is attempted.
    void sendPMWithoutASelectionSendsNothing()
    {
        BotRig rig;
        BotController &bot = rig.bot;
        bot.chatters()->append(QStringLiteral("amy"));
        QSignalSpy errors(bot.YCht(), &WSock::Error);
        QVERIFY(!bot.sendPrivateMessageToSelected(QStringLiteral("hello")));
        QCOMPARE(bot.board()->statusLine(), "No user selected: choose one in Chat Room Users first.");
        // Not even an attempt: without a connection an attempt would be refused with Error.
        QCOMPARE(errors.size(), 0);

        bot.chatters()->setSelectedRow(0);
        QVERIFY(bot.sendPrivateMessageToSelected(QStringLiteral("hello")));
        // Once amy is selected the call returns true, and the missing connection refuses the send
        // with one Error.
        QCOMPARE(errors.size(), 1);
    }

    // Logs in against a local server and waits for Connected, whose first argument is true on
    // success.
    void login()
    {
        auto server = startServer();
        QVERIFY(server);
        BotRig rig;
        BotController &bot = rig.bot;
        bot.YCht()->setServer_Login(hostPort(server->loginPort()));
        bot.YCht()->setServer_Chat(hostPort(server->chatPort()));
        QSignalSpy connected(bot.YCht(), &WSock::Connected);
        bot.login(QStringLiteral("natbot"), QStringLiteral("secret"));
        QVERIFY(connected.wait(10000));
        QVERIFY(connected.constFirst().constFirst().toBool());
        QVERIFY(server->isOnline(QStringLiteral("natbot")));
        QVERIFY(bot.isConnected());
    }

    // The time text follows the rig's clock, not the system time.
    void timeTextHasNoZone()
    {
        BotRig rig;
        rig.clock = QTime(14, 5, 9);
        const QString text = rig.bot.board()->timeText();
        QVERIFY2(text.contains(QLatin1String("05:09")), qPrintable(text));
        QVERIFY2(!text.endsWith(QLatin1Char(' ')), qPrintable(text));
        // Only checked where the system reports a zone abbreviation.
        const QString zone = QDateTime::currentDateTime().timeZoneAbbreviation();
        if (!zone.isEmpty())
            QVERIFY2(!text.contains(zone), qPrintable(text));
        // Only a locale whose long time format is "HH:mm:ss t" pins the exact text, and without
        // the zone it reads "14:05:09".
        if (QLocale::system().timeFormat(QLocale::LongFormat) == QLatin1String("HH:mm:ss t"))
            QCOMPARE(text, "14:05:09");
        // The text follows the clock from one second to the next, and back.
        rig.clock = QTime(14, 5, 9, 999);
        // Milliseconds play no part: .999 and .001 give the same text as the whole second.
        QCOMPARE(rig.bot.board()->timeText(), text);
        rig.clock = QTime(14, 5, 10);
        QVERIFY2(rig.bot.board()->timeText().contains(QLatin1String("05:10")), qPrintable(text));
        rig.clock = QTime(14, 5, 9, 1);
        QCOMPARE(rig.bot.board()->timeText(), text);
    }

    void saveDiscussionWritesTheDataFolder()
    {
        StoreAndData store;
        QVERIFY(store.isValid());
        BotRig rig;
        BotController &bot = rig.bot;
        // The discussion is saved as discussion.rtf in the data folder.
        QCOMPARE(bot.discussionPath(), store.path() + "/discussion.rtf");
        // A join writes the room into the chat log, so the saved RTF must contain "India:1".
        bot.ycht_RoomJoined(QStringLiteral("India:1"), QStringLiteral("topic"));
        QString error;
        QVERIFY2(bot.saveDiscussion(&error), qPrintable(error));
        QFile saved(bot.discussionPath());
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray rtf = saved.readAll();
        QVERIFY(rtf.startsWith("{\\rtf"));
        QVERIFY(rtf.contains("India:1"));
    }

    void saveDiscussionSaysWhatLeftTheLog_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("transcript");
        QTest::addColumn<QString>("statusLine");

        // A log bound to 20 lines lets go of 3 at the 21st line, and of 3 more at the 24th.
        // clang-format off
        QTest::newRow("all lines held") << 20 << true << "as before";
        // 25 lines cross the 21st and the 24th line, so 3 + 3 = 6 lines are gone.
        QTest::newRow("lines dropped, transcripts on") << 25 << true
            << "Discussion saved without the oldest 6 lines of this session, which the chat log "
               "no longer holds; the transcripts (transcript-YYYY-MM-DD.txt in the data folder) "
               "hold every line";
        QTest::newRow("lines dropped, transcripts off") << 21 << false
            << "Discussion saved without the oldest 3 lines of this session, which the chat log "
               "no longer holds; the transcripts, which would hold every line, are turned off "
               "(Transcript=0)";
        // clang-format on
    }

    void saveDiscussionSaysWhatLeftTheLog()
    {
        QFETCH(int, lines);
        QFETCH(bool, transcript);
        StoreAndData store;
        QVERIFY(store.isValid());
        // Written before the rig exists, so the bot sees transcripts turned off.
        if (!transcript)
            modSettings::write(modSettings::Key::Transcript, QStringLiteral("0"));
        BotRig rig;
        BotController &bot = rig.bot;
        // A known line, so the "all lines held" row can see that saving wrote none.
        bot.board()->AddLog(QStringLiteral("as before"));
        bot.chatLog()->setLineLimit(20);
        // Each pass writes one log line in two pieces, the name in blue and the text in black,
        // ending in CR LF.
        for (int i = 0; i < lines; ++i) {
            bot.chatLog()->write(QStringLiteral("user%1 : ").arg(i), ChatLog::Blue);
            bot.chatLog()->write(QStringLiteral("line %1\r\n").arg(i), ChatLog::Black);
        }
        QString error;
        QVERIFY2(bot.saveDiscussion(&error), qPrintable(error));
        QTEST(bot.board()->statusLine(), "statusLine");

        // The file begins with the oldest line the log holds.
        QFile saved(bot.discussionPath());
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray rtf = saved.readAll();
        // The index of the oldest line held: 25 written with 19 held gives 6; 21 written with 18
        // held gives 3; 20 written gives 0.
        const int first = lines - int(bot.chatLog()->lineCount());
        QVERIFY(rtf.contains(QStringLiteral("user%1 : ").arg(first).toLatin1()));
        // The line just before the oldest one held must be absent; with nothing dropped there is
        // no such line.
        if (first > 0)
            QVERIFY(!rtf.contains(QStringLiteral("user%1 : ").arg(first - 1).toLatin1()));
    }

    // Checks nothing explicitly: it passes if the rig can be destroyed right after a tmrSendPM
    // tick and the posted events then run.
    void destroyedWithATickPending()
    {
        auto rig = std::make_unique<BotRig>();
        rig->bot.chatters()->append(QStringLiteral("amy"));
        BotSettings s;
        s.DefaultMessages = QStringList { "m" };
        rig->bot.keeper()->applySettings(s);
        rig->bot.tmrSendPM_Timer();
        rig.reset();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }
};

// Runs with a QCoreApplication, which is enough since the bot needs no widgets.
QTEST_GUILESS_MAIN(tst_BotController)
#include "tst_botcontroller.moc"
