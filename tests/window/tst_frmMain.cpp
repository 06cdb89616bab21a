/*
 * Drives the main window through a real bot controller that logs in to a local chat server,
 * checking its controls, menus, dialogs, chat view, status line and saved window place.
 * initTestCase starts the server once, puts a packet tap in front of its chat port and points the
 * settings store and data folder into a temporary folder; init then builds a new seeded controller
 * and window for each test, and routes file and https opens to a catcher instead of a desktop
 * program. Tests reach controls only through their objectNames, answer modal boxes with
 * ModalAnswerer, and log in through connectBot, which needs the server and tap from initTestCase.
 * cleanup drops the URL handlers and destroys the window before the controller it points at.
 */
#include "window/frmMain.h"

#include "app/botrun.h"
#include "app/natterlyoptions.h"

#include "bot/botcontroller.h"
#include "bot/chatlog.h"
#include "bot/chattermodel.h"
#include "bot/conversationmodel.h"
#include "bot/replyengine.h"
#include "bot/statusboard.h"
#include "chat/wsock.h"
#include "controls/command.h"
#include "core/product.h"
#include "dialogs/formparts.h"
#include "dialogs/frmSettings.h"
#include "dialogs/frmTraining.h"
#include "dialogs/frmUnAns.h"
#include "dialogs/helplink.h"
#include "settings/schema.h"
#include "settings/settingskeeper.h"
#include "tests/support/dialogrig.h"
#include "tests/support/failedlogin.h"
#include "tests/support/files.h"
#include "tests/support/modalanswerer.h"
#include "tests/support/packettap.h"
#include "tests/support/serverfixture.h"
#include "tests/support/storedsettings.h"
#include "tests/support/urlcatcher.h"
#include "timer/timer.h"
#include "training/modDatabase.h"
#include "window/statushistory.h"
#include "ycht/ychtprotocol.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QStatusBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace {

// The room the bot is in after connectBot, and the one peerInRoom joins so that the bot lists the
// peer; titles and list headers are compared against it.
const QString Room = QStringLiteral("India:1");
// Holds an image tag, a bold tag and an entity: if any view read it as rich text, the tags would
// vanish or turn into an image, so tests compare it character for character.
const QString Hostile = QStringLiteral("<img src=\"/path/to/a/file\"><b>x</b>&amp;");

// Points the settings store at a file of its own for one test, and back when it ends.
class StoreFileForOneTest
{
public:
    // The file is removed first, so the test starts with nothing stored in it; restore is the path
    // handed back when the object goes.
    StoreFileForOneTest(const QString &fileName, const QString &restore)
        : m_restore(restore)
    {
        QFile::remove(fileName);
        modSettings::useStoreFile(fileName);
    }
    // Runs even when a QVERIFY or QCOMPARE returns early from the test, so a failing test still
    // hands the shared settings file back to the ones after it.
    ~StoreFileForOneTest() { modSettings::useStoreFile(m_restore); }

private:
    QString m_restore;
};

// The page that the settings dialog shows: its selected option and its one visible frame, or -1.
int settingsPage(const frmSettings *dialog)
{
    // Starts at -1 for no shown page yet; the result is -1 when a radio button and its frame
    // disagree or none is shown, -2 when two or more frames show, otherwise the one page. Example:
    // only optOptions1 checked and only fOptions1 visible gives 1.
    int page = -1;
    for (int index = 0; index < 3; ++index) {
        const bool selected
            = dialog->findChild<QRadioButton *>(QStringLiteral("optOptions%1").arg(index))
                  ->isChecked();
        const bool shown
            = dialog->findChild<QGroupBox *>(QStringLiteral("fOptions%1").arg(index))->isVisible();
        // A checked option whose frame is hidden, or a visible frame whose option is not checked,
        // means the dialog is half switched.
        if (selected != shown)
            return -1;
        // A second visible frame turns the page into -2, and any later one leaves it -2, because
        // only -1 is replaced by an index.
        if (shown)
            page = page == -1 ? index : -2;
    }
    return page;
}

// The dialogs of a kind that are open (visible) among the window's children.
template<typename Dialog> QList<Dialog *> openDialogs(const QWidget *window)
{
    // findChildren searches recursively; dialogs that were closed but not yet deleted are still
    // children, so only the visible ones are counted as open.
    QList<Dialog *> open;
    for (Dialog *dialog : window->findChildren<Dialog *>()) {
        if (dialog->isVisible())
            open.append(dialog);
    }
    return open;
}

// Separators become "-" so that menus_data can write a menu's entries, separators included, as one
// list of strings.
QStringList captions(const QMenu *menu)
{
    QStringList list;
    for (const QAction *a : menu->actions())
        list.append(a->isSeparator() ? QStringLiteral("-") : a->text());
    return list;
}

} // namespace

class tst_frmMain : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void windowAtStartUp();
    void invisibleControlsAreTheWindows();
    void constructorStartsNothing();
    void menus_data();
    void menus();
    void statusPageBoxes_data();
    void statusPageBoxes();
    void listColumnsShareTheListsWidth();
    void pageSwitching_data();
    void pageSwitching();
    void modeEntries_data();
    void modeEntries();
    void startStopFollowsTheBot();
    void modeButtonPopsUpTheModeMenu();
    void modeButtonGivesAwayTheFocus();
    void menusEnabledOnlyWhileConnected();
    void titlesThroughARun();
    void chatLogShowsPiecesInTheirFormat();
    void chatLogKeepsToTheLineLimit();
    void chatterSelectionInStep();
    void sendPM_data();
    void sendPM();
    void sendPMWithoutSelectionAsksNothing();
    void sendRoomMessage_data();
    void sendRoomMessage();
    void changeRoom_data();
    void changeRoom();
    void saveRoomDiscussion();
    void saveRoomDiscussionFailure();
    void saveRoomDiscussionSaysWhatLeftTheLog();
    void quickHelpOnF1();
    void webPage();
    void openFailureOnTheStatusLine_data();
    void openFailureOnTheStatusLine();
    void helpLinkFailureOnTheStatusLine_data();
    void helpLinkFailureOnTheStatusLine();
    void toolsEntriesOpenTheTrainingDialogs();
    void unansweredCountInTheToolsEntry();
    void windowGrowsAndKeepsItsPlace();
    void longLinesCutInTheView();
    void viewFollowsTheLogsCharacterBound();
    void viewHoldsTheNewestLinesPastTheBound();
    void loginDialog();
    void aboutBox();
    void hostileTextsShowLiterally();
    void settingsEntriesOpenTheDialog_data();
    void settingsEntriesOpenTheDialog();
    void settingsSaveReachesTheBot();
    void firstStartStoresTheBuiltInSettings();
    void namedPlatformGetsTheWindow();
    void goOpensTheTrainingDialogs_data();
    void goOpensTheTrainingDialogs();
    void closingTheWindowClosesItsDialogs();
    void closingTheWindowKeepsTypedResponses();
    void exitClosesTheWindow();
    void failedLoginOnTheStatusBar_data();
    void failedLoginOnTheStatusBar();
    void activityWindowOneAtATime();
    void statusTextClickOpensItsHistory();
    void errorHeldOnTheStatusLine();
    void activityWindowOpensOverTheMainWindow();
    void tabCaptionsOnOneLineWhenWide();

private:
    // Gives nullptr when no child carries the name; most callers use the result at once, so the
    // names must match the design's.
    template<typename T> T *find(const char *name) const
    {
        return m_window->findChild<T *>(QString::fromLatin1(name));
    }
    QAction *action(const char *name) const { return find<QAction>(name); }
    QStringList inputBoxAnswered(const char *entry, const QString &answer);
    // The status bar's main text label; many tests compare the bot's reports against it.
    QString statusLine() const { return find<QLabel>("sbStatusLine")->text(); }
    bool showActive();
    bool connectBot();
    std::unique_ptr<WSock> peerInRoom(QString *name);
    // How many packets of the bot's chat connection reached the server.
    qint64 botPacketsAtTheServer() const { return m_tap->packets().size(); }
    // After a round trip of the bot's and one of the peer's: the server got nothing from the bot
    // since it had got sentBefore packets, but the bot's round trip.
    bool nothingSentSince(WSock *peer, const QString &peerName, qint64 sentBefore);

    // Holds settings.ini and the bot's data files for the whole run; some tests point the store at
    // other files in it for their own duration.
    QTemporaryDir m_folder;
    // Started once in initTestCase and shared by every test, so login names must differ from test
    // to test.
    std::unique_ptr<YchtServer> m_server;
    // The bot's chat connection passes through it on its way to the server.
    std::unique_ptr<PacketTap> m_tap;
    std::unique_ptr<BotController> m_bot;
    // Declared after the controller; cleanup resets it first explicitly because the window holds a
    // raw pointer to the bot.
    std::unique_ptr<frmMain> m_window;
    // Registered in init as the handler for file and https URLs, so help pages and saved files are
    // recorded in its list instead of being opened.
    UrlCatcher m_urls;
    QString m_botUser;
    // One counter for both bot and peer names, so each login in the run, e.g. natterly3 and then
    // peer4, is new to the long-lived server.
    int m_users = 0;
};

void tst_frmMain::initTestCase()
{
    QVERIFY(m_folder.isValid());
    // Every test's settings go to this file unless a StoreFileForOneTest points elsewhere for a
    // while.
    modSettings::useStoreFile(m_folder.filePath(QStringLiteral("settings.ini")));
    // Stores the built-in settings with General/StartInAdv set to "0", so the store already exists
    // when each test's controller starts up.
    storeBuiltIn({ { QStringLiteral("General/StartInAdv"), QStringLiteral("0") } });
    modDatabase::setDataFolder(m_folder.path());

    QString error;
    // Null on failure with the reason left in error, which the next check prints.
    m_server = startServer(testSettings(), &error);
    QVERIFY2(m_server, qPrintable(error));
    // The tap listens on a port of its own and forwards to the server's chat port; a port of 0
    // means it failed to listen and the run stops here.
    m_tap = std::make_unique<PacketTap>(m_server->chatPort());
    QVERIFY(m_tap->port() != 0);
}

void tst_frmMain::init()
{
    BotEnvironment environment;
    // A fixed seed makes the bot's random choices repeat from run to run, so answers and timings
    // the tests see do not vary.
    environment.randomSeed = 7;
    m_bot = std::make_unique<BotController>(environment);
    // Started before the window is built, as the program does; constructorStartsNothing shows the
    // window would not do it itself.
    m_bot->startUp();
    m_window = std::make_unique<frmMain>(m_bot.get());
    m_botUser = QStringLiteral("natterly%1").arg(++m_users);
    m_urls.urls.clear();
    // From here on, QDesktopServices::openUrl for these schemes calls the catcher's open slot with
    // the URL instead of starting a program.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_urls, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_urls, "open");
}

void tst_frmMain::cleanup()
{
    // The handlers point at a member that outlives the test, but they are removed here so no test
    // inherits another's replacement handler.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    m_window.reset();
    m_bot.reset();
}

// Some tests click, press keys or check focus, which needs the window shown and active; false when
// activation does not come within QTest's default wait.
bool tst_frmMain::showActive()
{
    m_window->show();
    m_window->activateWindow();
    return QTest::qWaitForWindowActive(m_window.get());
}

// The login goes straight to the server while the chat connection goes through the tap, so every
// packet the bot sends in a room is recorded; waits up to 10 s for the room join.
bool tst_frmMain::connectBot()
{
    m_bot->YCht()->setServer_Login(hostPort(m_server->loginPort()));
    m_bot->YCht()->setServer_Chat(hostPort(m_tap->port()));
    m_bot->login(m_botUser, QStringLiteral("secret"));
    return QTest::qWaitFor([this] { return m_bot->HasJoinedRoom(); }, 10000);
}

bool tst_frmMain::nothingSentSince(WSock *peer, const QString &peerName, qint64 sentBefore)
{
    // Either round trip failing makes the answer false before any packet is looked at.
    if (!roundTrip(m_bot->YCht(), m_botUser) || !roundTrip(peer, peerName))
        return false;
    // The round trip's private message to itself (and any answer the bot gives itself) and
    // nothing else: no room message, no join, no message to another.
    const QByteArray toItself = "tell " + m_botUser.toLatin1() + ' ';
    // Only the packets after the first sentBefore ones, i.e. those sent since the count was taken
    // before the action under test.
    const QList<Ycht::Packet> sent = m_tap->packets().mid(sentBefore);
    bool roundTripSeen = false;
    for (const Ycht::Packet &packet : sent) {
        // Any packet that is not a command starting with "tell <bot name> " counts as something
        // the bot sent to the server on its own, and is printed before failing.
        if (packet.type != Ycht::TypeCommand || !packet.payload.startsWith(toItself)) {
            qWarning() << "the bot sent a packet of type" << packet.type << packet.payload;
            return false;
        }
        // The round trip's own message carries "sync "; without seeing it the function fails, so
        // an empty list, e.g. a tap that recorded nothing, cannot pass.
        roundTripSeen = roundTripSeen || packet.payload.contains("sync ");
    }
    return roundTripSeen;
}

// Triggers the menu entry and answers the one input box it opens, or cancels it for a null
// answer: the box's title, prompt and proposed text, or how many boxes came when not one.
QStringList tst_frmMain::inputBoxAnswered(const char *entry, const QString &answer)
{
    // The answerer handles the first modal box that appears: it types the answer and accepts, or
    // cancels when the answer is null.
    const auto answerer = ModalAnswerer::once(ModalAnswerer::type(answer));
    action(entry)->trigger();
    // A count other than one comes back as a single string such as "0 boxes", which can never
    // equal the three-entry lists the callers expect, so the comparison shows the count.
    if (answerer->seen().size() != 1)
        return { QStringLiteral("%1 boxes").arg(answerer->seen().size()) };
    const ModalAnswerer::Seen seen = answerer->seen().constFirst();
    return { seen.title, seen.text, seen.proposed };
}

// A second user in the bot's room, listed in the bot's user list.
std::unique_ptr<WSock> tst_frmMain::peerInRoom(QString *name)
{
    *name = QStringLiteral("peer%1").arg(++m_users);
    // Null when the login or the join fails; callers check the pointer.
    std::unique_ptr<WSock> peer = loggedIn(*m_server, *name);
    if (!peer || !joined(peer.get(), Room))
        return nullptr;
    // A copy for the lambda, which compares by value on each poll.
    const QString listed = *name;
    // The peer must be in the bot's own user list before the tests select it or expect it to
    // receive anything; waits up to 10 s.
    if (!QTest::qWaitFor([&] { return m_bot->chatters()->names().contains(listed); }, 10000))
        return nullptr;
    return peer;
}

// A window fresh from init: built for a started bot but never shown or connected.
void tst_frmMain::windowAtStartUp()
{
    QCOMPARE(m_window->objectName(), QStringLiteral("frmMain"));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Natterly 2.00 ( Not Logged In )"));
    QCOMPARE(statusLine(), QStringLiteral("Not Connected"));
    QCOMPARE(action("mnuFileStartStop")->text(), QStringLiteral("Start Bot"));
    QCOMPARE(find<Command>("cmdMode")->Caption(), QStringLiteral("Simple Answer Mode"));
    QCOMPARE(find<QLineEdit>("txtMessageSent")->text(), QString());
    QCOMPARE(find<QLineEdit>("txtMessageReceived")->text(), QString());

    // The design's size is the default and the least; the window may grow.
    QCOMPARE(m_window->size(), QSize(640, 340));
    QCOMPARE(m_window->minimumSize(), QSize(640, 340));
    QVERIFY(m_window->maximumSize().width() > 640 && m_window->maximumSize().height() > 340);
    QVERIFY(!m_window->windowIcon().isNull());

    auto *chat = find<QTextEdit>("txtChat");
    QVERIFY(chat->isReadOnly());
    QCOMPARE(chat->font().family(), QStringLiteral("Arial"));
    QCOMPARE(chat->font().pointSizeF(), 9.75);
    QVERIFY(find<QFrame>("fMain")->isAncestorOf(chat));

    auto *tabs = find<QTabBar>("tbTabStrip");
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Chat Room Users"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Current Status"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("Active Conversation"));
    // Index 1 is the Current Status page, the one shown at start.
    QCOMPARE(tabs->currentIndex(), 1);

    auto *chatters = find<QTreeView>("lstChatters");
    QVERIFY(!chatters->rootIsDecorated());
    QCOMPARE(chatters->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Room :"));
    auto *conversations = find<QTreeView>("lstConversation");
    QCOMPARE(conversations->model()->headerData(0, Qt::Horizontal).toString(),
        QStringLiteral("Username"));
    QCOMPARE(conversations->model()->headerData(1, Qt::Horizontal).toString(),
        QStringLiteral("Last RSP"));

    auto *bar = find<QStatusBar>("sbStatus");
    QVERIFY(bar);
    // Plain text, so reported texts with tags show as typed.
    QCOMPARE(find<QLabel>("sbStatusLine")->textFormat(), Qt::PlainText);
    // The date and clock panels are filled already at construction, before the window is shown.
    QVERIFY(!find<QLabel>("sbStatusDate")->text().isEmpty());
    QVERIFY(!find<QLabel>("sbStatusClock")->text().isEmpty());
}

// The window's invisible controls are those of the bot it shows, under their names.
void tst_frmMain::invisibleControlsAreTheWindows()
{
    // A controller and window of the test's own, so the check does not depend on the shared
    // fixture.
    BotController bot;
    bot.startUp();
    frmMain own(&bot);
    QCOMPARE(own.bot(), &bot);
    // The bot's socket and timers are children of the controller under these names; the window's
    // accessors must return those very objects.
    QCOMPARE(bot.findChild<WSock *>(QStringLiteral("YCht")), own.bot()->YCht());
    QCOMPARE(bot.findChild<Timer *>(QStringLiteral("tmrRoomPost")), own.bot()->timers()->tmrRoomPost());
    QCOMPARE(bot.findChild<Timer *>(QStringLiteral("tmrRoomChange")), own.bot()->timers()->tmrRoomChange());
    QCOMPARE(bot.findChild<QTimer *>(QStringLiteral("tmrSendPM")), own.bot()->timers()->tmrSendPM());
    QCOMPARE(own.windowTitle(), QStringLiteral("Natterly 2.00 ( Not Logged In )"));
}

// The window's constructor starts nothing: a bot that has not run its start-up stays so.
void tst_frmMain::constructorStartsNothing()
{
    // Nothing stored: a start-up would store the built-in settings.
    const StoreFileForOneTest store(m_folder.filePath(QStringLiteral("not-started.ini")),
        m_folder.filePath(QStringLiteral("settings.ini")));
    // No startUp call: the store file is empty, so any start-up run by the window would leave
    // settings stored or a first start flagged.
    BotController bot;
    frmMain window(&bot);
    // An empty status line shows no start-up message was posted.
    QCOMPARE(bot.board()->statusLine(), QString());
    QVERIFY(!modSettings::SettingsExist());
    QVERIFY(!bot.keeper()->isFirstStart());
    QVERIFY(!window.isVisible());
    // A first start would open the settings dialog; none is open.
    QCOMPARE(openDialogs<frmSettings>(&window).size(), 0);
}

void tst_frmMain::menus_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("entries");

    // clang-format off
    QTest::newRow("File") << "mnuFile" << "&File"
                          << QStringList { "Login", "Start Bot", "-", "&Mode", "-", "&Settings",
                                 "-", "E&xit" };
    // The Mode submenu, opened from File.
    QTest::newRow("Mode") << "mnuFileMode" << "&Mode"
                          << QStringList { "Conversation Mode", "Room Post Mode", "Auto IM Mode" };
    QTest::newRow("Settings") << "mnuFileSettings" << "&Settings"
                              << QStringList { "General", "Training", "Room Post Mode Settings" };
    // The Tools menu's last entries have no ampersand, unlike the first four.
    QTest::newRow("Tools") << "mnuTools" << "&Tools"
                           << QStringList { "&Send PM", "Send &Message in Room", "&Change Room",
                                  "-", "&Save Room Discussion", "-", "Conversation Training...",
                                  "Unanswered Messages...", "Activity..." };
    QTest::newRow("Help") << "mnuHelp" << "&Help"
                          << QStringList { "&Quick Help", "&Natterly On Web", "-", "&About" };
    // clang-format on
}

// Each row checks one menu's title and entries in order; the shortcut and name checks below repeat
// on every row.
void tst_frmMain::menus()
{
    QFETCH(QString, menu);
    QFETCH(QString, caption);
    QFETCH(QStringList, entries);

    auto *m = m_window->findChild<QMenu *>(menu);
    QVERIFY(m);
    QCOMPARE(m->title(), caption);
    QCOMPARE(captions(m), entries);
    // F1 belongs to Quick Help, which quickHelpOnF1 drives by key.
    QCOMPARE(action("mnuHelpQuick")->shortcut(), QKeySequence(Qt::Key_F1));
    // Every entry a test triggers by name must exist; the training and unanswered entries use
    // action-style names unlike the rest.
    const QStringList names { "mnuFileLogin", "mnuFileStartStop", "mnuFileMode1", "mnuFileMode2",
        "mnuFileMode3", "mnuFileSettings1", "mnuFileSettings2", "mnuFileSettings3", "mnuFileExit",
        "mnuToolsSendPM", "mnuToolsSendRoomMsg", "mnuToolsChangeRoom", "mnuToolsSaveDiscussion",
        "actionConversationTraining", "actionUnansweredMessages", "mnuHelpQuick", "mnuHelpOnWeb",
        "mnuHelpAbout" };
    for (const QString &name : names)
        QVERIFY2(m_window->findChild<QAction *>(name), qPrintable(name));
}

void tst_frmMain::statusPageBoxes_data()
{
    QTest::addColumn<QString>("box");
    QTest::newRow("Sent") << "txtMessageSent";
    QTest::newRow("Received") << "txtMessageReceived";
    QTest::newRow("Room change") << "txtRoomChange";
    QTest::newRow("Sent at") << "txtSentAt";
}

// All four boxes share one look: read-only, centred, bold Arial 8.25 pt on a light grey base,
// inside the status frame.
void tst_frmMain::statusPageBoxes()
{
    QFETCH(QString, box);
    auto *edit = m_window->findChild<QLineEdit *>(box);
    QVERIFY(edit);
    QVERIFY(find<QFrame>("fStatus")->isAncestorOf(edit));
    QVERIFY(edit->isReadOnly());
    // Masked so that only the horizontal alignment is compared; the vertical flag may be anything.
    QCOMPARE(edit->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QVERIFY(edit->font().bold());
    QCOMPARE(edit->font().family(), QStringLiteral("Arial"));
    QCOMPARE(edit->font().pointSizeF(), 8.25);
    QCOMPARE(edit->palette().color(QPalette::Base), QColor(224, 224, 224));
}

// Shown first because column widths are set against the real viewport width.
void tst_frmMain::listColumnsShareTheListsWidth()
{
    QVERIFY(showActive());
    auto *chatters = find<QTreeView>("lstChatters");
    auto *conversations = find<QTreeView>("lstConversation");
    const int width = conversations->viewport()->width();
    // The last-response column takes a share of the viewport. Example: a viewport 200 px wide
    // gives qRound(200 / 2.5 - 10) = 70 for it and 130 for the user name.
    const int lastResponse = qRound(width / 2.5 - 10);
    QCOMPARE(chatters->columnWidth(0), chatters->viewport()->width());
    QCOMPARE(conversations->columnWidth(1), lastResponse);
    QCOMPARE(conversations->columnWidth(0), width - lastResponse);
    // The single user column fills the viewport exactly, so no horizontal scroll bar is needed.
    QVERIFY(!chatters->horizontalScrollBar()->isVisible());
}

void tst_frmMain::pageSwitching_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("users");
    QTest::addColumn<bool>("status");
    QTest::addColumn<bool>("conversations");
    QTest::newRow("Chat Room Users") << 0 << true << false << false;
    QTest::newRow("Current Status") << 1 << false << true << false;
    QTest::newRow("Active Conversation") << 2 << false << false << true;
}

void tst_frmMain::pageSwitching()
{
    QFETCH(int, tab);
    QFETCH(bool, users);
    QFETCH(bool, status);
    QFETCH(bool, conversations);

    QVERIFY(showActive());
    // Start from another page than the one chosen.
    auto *tabs = find<QTabBar>("tbTabStrip");
    // Starts on the next page round, e.g. page 0 for tab 2, so the click always changes the page
    // and the visibility checks prove the switch.
    tabs->setCurrentIndex((tab + 1) % 3);
    // A real mouse click on the tab's centre, so the page change goes through the tab bar's own
    // handling.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
    QCOMPARE(tabs->currentIndex(), tab);
    QCOMPARE(find<QTreeView>("lstChatters")->isVisible(), users);
    QCOMPARE(find<QFrame>("fStatus")->isVisible(), status);
    QCOMPARE(find<QTreeView>("lstConversation")->isVisible(), conversations);
}

void tst_frmMain::modeEntries_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("button");
    QTest::newRow("Conversation Mode") << "mnuFileMode1" << 1 << "Simple Answer Mode";
    QTest::newRow("Room Post Mode") << "mnuFileMode2" << 2 << "Room Adv. Mode";
    QTest::newRow("Auto IM Mode") << "mnuFileMode3" << 3 << "Auto IM Mode";
}

// Each row chooses one mode by its menu entry and checks the bot, the mode button and the check
// marks.
void tst_frmMain::modeEntries()
{
    QFETCH(QString, entry);
    QFETCH(int, mode);
    QFETCH(QString, button);

    const QStringList entries { "mnuFileMode1", "mnuFileMode2", "mnuFileMode3" };
    // Twice: choosing the mode that is current keeps its check mark.
    for (int round = 0; round < 2; ++round) {
        m_window->findChild<QAction *>(entry)->trigger();
        QCOMPARE(m_bot->BotMode(), mode);
        QCOMPARE(find<Command>("cmdMode")->Caption(), button);
        for (const QString &other : entries)
            QCOMPARE(m_window->findChild<QAction *>(other)->isChecked(), other == entry);
    }
    // The bot's own choice shows as well.
    m_bot->SelectMode(mode % 3 + 1);
    // entries.at(mode % 3) is the entry for that next mode, e.g. mnuFileMode1 when mode was 3.
    QCOMPARE(m_window->findChild<QAction *>(entries.at(mode % 3))->isChecked(), true);
    QCOMPARE(find<Command>("cmdMode")->Caption(), m_bot->board()->modeButtonCaption());
}

// Starting does not need a connection here; the window follows the bot's state as it changes.
void tst_frmMain::startStopFollowsTheBot()
{
    QAction *startStop = action("mnuFileStartStop");
    startStop->trigger();
    QVERIFY(m_bot->BotRunning());
    QCOMPARE(startStop->text(), QStringLiteral("Stop Bot"));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Natterly 2.00 ( Started )"));
    QCOMPARE(statusLine(), QStringLiteral("Started"));
    // The sent and received counters show "0" once started, where they were empty before.
    QCOMPARE(find<QLineEdit>("txtMessageSent")->text(), QStringLiteral("0"));
    QCOMPARE(find<QLineEdit>("txtMessageReceived")->text(), QStringLiteral("0"));

    // A mode change stops the bot.
    action("mnuFileMode2")->trigger();
    QCOMPARE(startStop->text(), QStringLiteral("Start Bot"));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Natterly 2.00 ( Stopped )"));
    QCOMPARE(statusLine(), QStringLiteral("Stopped"));
}

// The button's pop-up is the same Mode menu, shown with its entries enabled even while not
// connected.
void tst_frmMain::modeButtonPopsUpTheModeMenu()
{
    QVERIFY(showActive());
    // Opened while not connected, the File menu disables its Mode entry; the button's pop-up
    // still offers the three modes.
    auto *file = find<QMenu>("mnuFile");
    // Popping the menu up and closing it at once runs what the menu does on opening, which is
    // where the Mode entry's state is set.
    file->popup(QPoint(0, 0));
    file->close();
    QVERIFY(!find<QMenu>("mnuFileMode")->menuAction()->isEnabled());

    bool allEnabled = true;
    // Runs on the pop-up while it is open: records whether every entry is enabled, then picks the
    // third entry, Auto IM Mode, which is mode 3.
    const auto closer = ModalAnswerer::once(ModalAnswerer::close([&](QWidget *w) {
        if (auto *menu = qobject_cast<QMenu *>(w)) {
            for (QAction *a : menu->actions())
                allEnabled = allEnabled && a->isEnabled();
            // Choosing an entry in the pop-up selects that mode.
            menu->actions().at(2)->trigger();
        }
    }),
        ModalAnswerer::Watch::PopupMenus);
    auto *button = find<Command>("cmdMode");
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    // The pop-up may appear after the click has returned, so the test waits for it.
    QTRY_COMPARE(closer->seen().size(), 1);
    QCOMPARE(closer->seen().constFirst().objectName, QStringLiteral("mnuFileMode"));
    QCOMPARE(closer->seen().constFirst().entries,
        QStringList({ "Conversation Mode", "Room Post Mode", "Auto IM Mode" }));
    QVERIFY(allEnabled);
    QCOMPARE(m_bot->BotMode(), 3);
    QCOMPARE(button->Caption(), QStringLiteral("Auto IM Mode"));
    // Once the menu has done its work the focus goes to the tab strip, not back to the button.
    QTRY_COMPARE(m_window->focusWidget(), find<QTabBar>("tbTabStrip"));
}

void tst_frmMain::modeButtonGivesAwayTheFocus()
{
    QVERIFY(showActive());
    const auto closer
        = ModalAnswerer::once(ModalAnswerer::close(), ModalAnswerer::Watch::PopupMenus);
    auto *button = find<Command>("cmdMode");
    // Tab focus alone, without a click, is enough to pop the menu up.
    button->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(closer->seen().size(), 1);
    QCOMPARE(closer->seen().constFirst().objectName, QStringLiteral("mnuFileMode"));
    // The window's focus stays on the tab strip (the pop-up may have taken the activation).
    QTRY_COMPARE(m_window->focusWidget(), find<QTabBar>("tbTabStrip"));
}

void tst_frmMain::menusEnabledOnlyWhileConnected()
{
    QVERIFY(showActive());
    // Entries that work only on a live connection; the next list holds those that work at any
    // time.
    const QList<QAction *> bound { action("mnuFileStartStop"),
        find<QMenu>("mnuFileMode")->menuAction(), action("mnuToolsSendPM"),
        action("mnuToolsSendRoomMsg"), action("mnuToolsChangeRoom"),
        action("mnuToolsSaveDiscussion") };
    const QList<QAction *> always { action("mnuFileLogin"),
        find<QMenu>("mnuFileSettings")->menuAction(), action("mnuFileExit"), action("mnuHelpQuick"),
        action("mnuHelpOnWeb"), action("mnuHelpAbout") };
    // Pops each menu up and closes it, running their on-opening updates of the entries' enabled
    // states.
    const auto openFileAndTools = [this] {
        for (const char *name : { "mnuFile", "mnuTools" }) {
            auto *menu = find<QMenu>(name);
            menu->popup(QPoint(0, 0));
            menu->close();
        }
    };

    openFileAndTools();
    for (QAction *a : bound)
        QVERIFY2(!a->isEnabled(), qPrintable(a->text()));
    for (QAction *a : always)
        QVERIFY2(a->isEnabled(), qPrintable(a->text()));

    // Still disabled right after connecting, because no menu has opened since.
    QVERIFY(connectBot());
    // The states change only when a menu opens.
    for (QAction *a : bound)
        QVERIFY(!a->isEnabled());
    openFileAndTools();
    for (QAction *a : bound)
        QVERIFY2(a->isEnabled(), qPrintable(a->text()));
    for (QAction *a : always)
        QVERIFY2(a->isEnabled(), qPrintable(a->text()));
}

void tst_frmMain::titlesThroughARun()
{
    // The spy is attached before the login so every title the window passes through is recorded,
    // in order.
    QSignalSpy titles(m_window.get(), &QWidget::windowTitleChanged);
    QVERIFY(connectBot());
    QTRY_COMPARE(m_window->windowTitle(), QStringLiteral("Natterly 2.00 ( Room : India:1 )"));
    QStringList seen;
    for (const QList<QVariant> &args : std::as_const(titles))
        seen.append(args.constFirst().toString());
    // Three titles exactly: connected, started, then the room; any extra step in between would
    // show here.
    QCOMPARE(seen,
        QStringList({ "Natterly 2.00 ( Connected )", "Natterly 2.00 ( Started )",
            "Natterly 2.00 ( Room : India:1 )" }));
    QCOMPARE(statusLine(), QStringLiteral("Started"));
    QCOMPARE(action("mnuFileStartStop")->text(), QStringLiteral("Stop Bot"));
    // The user list header names the room the bot joined.
    QCOMPARE(
        find<QTreeView>("lstChatters")->model()->headerData(0, Qt::Horizontal).toString(), Room);
    QVERIFY(find<QTextEdit>("txtChat")->toPlainText().contains(Room + QStringLiteral(" : ")));

    // The socket is closed and its Connected(false) signal emitted by the test itself, so the
    // window's reaction does not wait on the socket.
    m_bot->YCht()->ychtClose();
    Q_EMIT m_bot->YCht()->Connected(false);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Natterly 2.00 ( Disconnected )"));
    QCOMPARE(statusLine(), QStringLiteral("Disconnected"));
}

void tst_frmMain::chatLogShowsPiecesInTheirFormat()
{
    QVERIFY(showActive());
    ChatLog *log = m_bot->chatLog();
    // Bold and size apply to the next write; the colour is given per write.
    log->setBold(true);
    log->setPointSize(12);
    log->write(QStringLiteral("\r\nRoom : "), ChatLog::Red);
    log->setBold(false);
    log->setItalic(true);
    // A write without a colour keeps the previous one, so Topic is expected in red as well.
    log->write(QStringLiteral("Topic\r\n\r\n"));
    log->setItalic(false);
    log->setPointSize(10);
    log->write(QStringLiteral("amy : "), ChatLog::Blue);
    log->write(QStringLiteral("hello\r\n"), ChatLog::Black);

    auto *chat = find<QTextEdit>("txtChat");
    QTextDocument *document = chat->document();
    // The log's CRLF pairs appear in the view as single line breaks.
    QCOMPARE(chat->toPlainText(), QStringLiteral("\nRoom : Topic\n\namy : hello\n"));
    // The text splits into five blocks: empty, "Room : Topic", empty, "amy : hello" and the empty
    // one after the last break.
    QCOMPARE(document->blockCount(), 5);

    struct Expected
    {
        QString text;
        QColor colour;
        bool bold;
        bool italic;
        double points;
        // Defaults to Arial so the expected rows need not repeat the family.
        QString family = QStringLiteral("Arial");
    };
    const QList<Expected> expected {
        { "Room : ", Qt::red, true, false, 12 },
        { "Topic", Qt::red, false, true, 12 },
        { "amy : ", Qt::blue, false, false, 10 },
        { "hello", Qt::black, false, false, 10 },
    };
    // Empty blocks have no fragments, so only the four written pieces are collected, each with its
    // colour, weight, slant, size and family.
    QList<Expected> seen;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat f = fragment.charFormat();
            seen.append({ fragment.text(), f.foreground().color(), f.font().bold(),
                f.font().italic(), f.font().pointSizeF(), f.font().family() });
        }
    }
    QCOMPARE(seen.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(seen[i].text, expected[i].text);
        QCOMPARE(seen[i].colour, expected[i].colour);
        QCOMPARE(seen[i].bold, expected[i].bold);
        QCOMPARE(seen[i].italic, expected[i].italic);
        QCOMPARE(seen[i].points, expected[i].points);
        QCOMPARE(seen[i].family, QStringLiteral("Arial"));
    }

    // The newest text is in view, and the insertion point at the end.
    for (int i = 0; i < 100; ++i)
        log->write(QStringLiteral("line %1\r\n").arg(i));
    // characterCount includes the document's closing paragraph separator, so the position one
    // below it is the very end of the text.
    QCOMPARE(chat->textCursor().position(), document->characterCount() - 1);
    QScrollBar *scroll = chat->verticalScrollBar();
    QVERIFY(scroll->maximum() > 0);
    QCOMPARE(scroll->value(), scroll->maximum());
}

void tst_frmMain::chatLogKeepsToTheLineLimit()
{
    // The old window is destroyed first so the new one is built after the limit is set.
    m_window.reset();
    m_bot->chatLog()->setLineLimit(5);
    m_window = std::make_unique<frmMain>(m_bot.get());
    for (int i = 0; i < 20; ++i)
        m_bot->chatLog()->write(QStringLiteral("line %1\r\n").arg(i));
    auto *chat = find<QTextEdit>("txtChat");
    // Five kept lines at most plus the empty block after the last break.
    QVERIFY(chat->document()->blockCount() <= 6);
    QVERIFY(chat->toPlainText().contains(QStringLiteral("line 19")));
    QVERIFY(!chat->toPlainText().contains(QStringLiteral("line 10")));
}

// The tab is set to the users page so the list is visible for the clicks.
void tst_frmMain::chatterSelectionInStep()
{
    QVERIFY(showActive());
    find<QTabBar>("tbTabStrip")->setCurrentIndex(0);
    ChatterModel *model = m_bot->chatters();
    for (const char *name : { "amy", "ben", "cat", "dan" })
        model->append(QString::fromLatin1(name));
    auto *view = find<QTreeView>("lstChatters");
    // The view's selected row, or -1 when it has none.
    const auto viewRow = [view] {
        const QModelIndexList rows = view->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.constFirst().row();
    };

    // The operator's click reaches the bot.
    clickOnRow(view, 2);
    QCOMPARE(model->selectedRow(), 2);
    QCOMPARE(model->selectedName(), QStringLiteral("cat"));

    // The bot's choice shows.
    model->setSelectedRow(3);
    QCOMPARE(viewRow(), 3);

    // A user above leaves: both sides stay on dan.
    model->removeAt(0);
    QCOMPARE(model->selectedName(), QStringLiteral("dan"));
    QCOMPARE(viewRow(), 2);

    // The selected user leaves: nothing is selected on either side.
    model->removeAt(2);
    QCOMPARE(model->selectedRow(), -1);
    QCOMPARE(viewRow(), -1);

    // A selection made just before clearing the list must go with it.
    model->setSelectedRow(1);
    model->clear();
    QCOMPARE(model->selectedRow(), -1);
    QCOMPARE(viewRow(), -1);
}

void tst_frmMain::sendPM_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("arrives");
    // The text typed in the box reaches the peer unchanged.
    QTest::newRow("OK") << "hello there"
                        << "hello there";
    // A null arrival: nothing reaches the peer.
    QTest::newRow("Cancel sends nothing") << QString() << QString();
    // Empty and all-space answers are treated like a cancel: nothing is sent.
    QTest::newRow("an empty answer sends nothing") << "" << QString();
    QTest::newRow("an answer of spaces sends nothing") << "   " << QString();
}

// Each row opens Send PM, answers the box, and checks what the peer receives.
void tst_frmMain::sendPM()
{
    QFETCH(QString, answer);
    QFETCH(QString, arrives);

    QVERIFY(connectBot());
    QString peerName;
    std::unique_ptr<WSock> peer = peerInRoom(&peerName);
    QVERIFY(peer);
    // Attached before anything is sent so a private message from the bot cannot slip past.
    QSignalSpy received(peer.get(), &WSock::ReceivedPrivateMessage);
    const QString before = statusLine();

    // The operator picks the peer in the user list.
    find<QTabBar>("tbTabStrip")->setCurrentIndex(0);
    auto *view = find<QTreeView>("lstChatters");
    const int row = m_bot->chatters()->names().indexOf(peerName);
    clickOnRow(view, row);
    QCOMPARE(m_bot->chatters()->selectedName(), peerName);
    // Counted after the selection click, so only packets caused by the menu entry and its box are
    // looked at later.
    const qint64 sentBefore = botPacketsAtTheServer();

    // The box's title, prompt and proposed text, in that order.
    QCOMPARE(inputBoxAnswered("mnuToolsSendPM", answer),
        QStringList({ "Send PM", "Enter Message :", "Type Your Message Here" }));

    if (arrives.isNull()) {
        QCOMPARE(statusLine(), before);
        QVERIFY(nothingSentSince(peer.get(), peerName, sentBefore));
        // The peer may receive round-trip messages, but none from the bot.
        for (const QList<QVariant> &args : std::as_const(received))
            QVERIFY(args.at(0).toString() != m_botUser);
        return;
    }
    QVERIFY(received.wait(10000));
    QCOMPARE(received.constFirst().at(0).toString(), m_botUser);
    QCOMPARE(received.constFirst().at(1).toString(), arrives);
    // Nothing is written to the chat log or the status line.
    QCOMPARE(statusLine(), before);
    // The operator's sent text stays out of the chat view.
    QVERIFY(!find<QTextEdit>("txtChat")->toPlainText().contains(QStringLiteral("hello there")));
}

void tst_frmMain::sendPMWithoutSelectionAsksNothing()
{
    QVERIFY(connectBot());
    QString peerName;
    std::unique_ptr<WSock> peer = peerInRoom(&peerName);
    QVERIFY(peer);
    QSignalSpy received(peer.get(), &WSock::ReceivedPrivateMessage);
    // No user is selected in the list.
    QCOMPARE(m_bot->chatters()->selectedRow(), -1);
    const QString before = statusLine();

    const auto answerer
        = ModalAnswerer::once(ModalAnswerer::type(QStringLiteral("should not be sent")));
    action("mnuToolsSendPM")->trigger();
    // Gives a box that would have been opened a chance to appear before the count is checked.
    QCoreApplication::processEvents();
    QCOMPARE(answerer->seen().size(), 0);
    // The status line changes, telling the operator no user was picked.
    QVERIFY(statusLine() != before);
    // After a round trip, any message the bot had sent would have reached the peer.
    QVERIFY(roundTrip(peer.get(), peerName));
    for (const QList<QVariant> &args : std::as_const(received))
        QVERIFY(args.at(0).toString() != m_botUser);
}

void tst_frmMain::sendRoomMessage_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("arrives");
    QTest::newRow("OK") << "hello room"
                        << "hello room";
    // A null arrival: nothing reaches the room.
    QTest::newRow("Cancel sends nothing") << QString() << QString();
    QTest::newRow("an empty answer sends nothing") << "" << QString();
    QTest::newRow("an answer of spaces sends nothing") << "   " << QString();
}

// Like sendPM, but for a room message that every user in the room would receive.
void tst_frmMain::sendRoomMessage()
{
    QFETCH(QString, answer);
    QFETCH(QString, arrives);

    QVERIFY(connectBot());
    QString peerName;
    std::unique_ptr<WSock> peer = peerInRoom(&peerName);
    QVERIFY(peer);
    QSignalSpy received(peer.get(), &WSock::ReceivedMessage);
    const qint64 sentBefore = botPacketsAtTheServer();

    QCOMPARE(inputBoxAnswered("mnuToolsSendRoomMsg", answer),
        QStringList({ "Send Message in Room", "Enter Message :", "Type Your Message Here" }));

    if (arrives.isNull()) {
        QVERIFY(nothingSentSince(peer.get(), peerName, sentBefore));
        // No room message reached the peer after the round trips.
        QCOMPARE(received.size(), 0);
        return;
    }
    QVERIFY(received.wait(10000));
    QCOMPARE(received.constFirst().at(0).toString(), m_botUser);
    QCOMPARE(received.constFirst().at(1).toString(), arrives);
}

void tst_frmMain::changeRoom_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("header");
    // The room name typed in the box, which is also the box's proposed text.
    QTest::newRow("OK") << "Programming"
                        << "Programming";
    // Nothing is asked of the server: the bot stays where it is.
    QTest::newRow("Cancel joins nothing") << QString() << Room;
    QTest::newRow("an empty answer joins nothing") << "" << Room;
    QTest::newRow("an answer of spaces joins nothing") << "   " << Room;
}

// Each row opens Change Room and checks whether the bot leaves its room and what the user list
// header then shows.
void tst_frmMain::changeRoom()
{
    QFETCH(QString, answer);
    QFETCH(QString, header);

    QVERIFY(connectBot());
    QString peerName;
    std::unique_ptr<WSock> peer = peerInRoom(&peerName);
    QVERIFY(peer);
    // The peer sees the bot leave; the second spy records the bot's joins.
    QSignalSpy left(peer.get(), &WSock::UserLeft);
    QSignalSpy joinedRooms(m_bot->YCht(), &WSock::RoomJoined);
    const qint64 sentBefore = botPacketsAtTheServer();

    QCOMPARE(inputBoxAnswered("mnuToolsChangeRoom", answer),
        QStringList({ "Change Room", "Room Name :", "Programming" }));

    // The rows that keep the bot in its room expect the old room in the header.
    if (header == Room) {
        QVERIFY(nothingSentSince(peer.get(), peerName, sentBefore));
        QCOMPARE(left.size(), 0);
        QCOMPARE(joinedRooms.size(), 0);
    } else {
        QVERIFY(left.wait(10000));
        // The user who left is the bot.
        QCOMPARE(left.constFirst().constFirst().toString(), m_botUser);
        QTRY_COMPARE(joinedRooms.size(), 1);
    }
    QCOMPARE(
        find<QTreeView>("lstChatters")->model()->headerData(0, Qt::Horizontal).toString(), header);
    // The title names the bot's own room, not the one joined by hand.
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Natterly 2.00 ( Room : India:1 )"));
}

// Saving twice overwrites the same file; the second round adds a line first so the file must show
// it.
void tst_frmMain::saveRoomDiscussion()
{
    ChatLog *log = m_bot->chatLog();
    log->write(QStringLiteral("amy : "), ChatLog::Blue);
    log->write(QStringLiteral("first words\r\n"), ChatLog::Black);
    const QString path = QDir(m_folder.path()).filePath(QStringLiteral("discussion.rtf"));
    // Removed so the first round proves the save creates the file.
    QFile::remove(path);

    for (const QString &words : { QStringLiteral("first words"), QStringLiteral("more words") }) {
        if (words != QLatin1String("first words"))
            log->write(words + QStringLiteral("\r\n"), ChatLog::Black);
        QStringList opened;
        // Runs while the message box is open: any URL already caught then would mean the file was
        // opened before the operator closed the box.
        const auto answerer = ModalAnswerer::once(ModalAnswerer::close([&](QWidget *w) {
            // The file opens only after the operator closes the box.
            if (qobject_cast<QMessageBox *>(w)) {
                for (const QUrl &url : std::as_const(m_urls.urls))
                    opened.append(url.toString());
            }
        }));
        // Cleared each round so the comparison below sees only this save's opening.
        m_urls.urls.clear();
        action("mnuToolsSaveDiscussion")->trigger();
        QCOMPARE(answerer->seen().size(), 1);
        const ModalAnswerer::Seen box = answerer->seen().constFirst();
        QCOMPARE(box.className, QStringLiteral("QMessageBox"));
        // The box shows the path with the platform's separators.
        QCOMPARE(box.text, QStringLiteral("Discussion Saved at ") + QDir::toNativeSeparators(path));
        QCOMPARE(box.title, QStringLiteral("Natterly2"));
        QCOMPARE(box.textFormat, Qt::PlainText);
        QVERIFY(opened.isEmpty());
        // The saved file is opened once, after the box has closed.
        QCOMPARE(m_urls.urls, QList<QUrl>({ QUrl::fromLocalFile(path) }));

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray rtf = file.readAll();
        // The file is RTF and contains the latest text.
        QVERIFY(rtf.startsWith("{\\rtf"));
        QVERIFY(rtf.contains(words.toLatin1()));
    }
}

// The box says where the file is; the status line says that the oldest lines are not in it.
void tst_frmMain::saveRoomDiscussionSaysWhatLeftTheLog()
{
    ChatLog *log = m_bot->chatLog();
    // Eleven lines against a limit of ten, so some lines have left the log before the save; the
    // expected count of 2 is what the log reports.
    log->setLineLimit(10);
    for (int i = 0; i < 11; ++i)
        log->write(QStringLiteral("line %1\r\n").arg(i));
    const QString path = QDir(m_folder.path()).filePath(QStringLiteral("discussion.rtf"));
    const auto answerer = ModalAnswerer::once(ModalAnswerer::close());
    action("mnuToolsSaveDiscussion")->trigger();
    QCOMPARE(answerer->seen().size(), 1);
    QCOMPARE(answerer->seen().constFirst().text,
        QStringLiteral("Discussion Saved at ") + QDir::toNativeSeparators(path));
    QVERIFY2(statusLine().startsWith(
                 QStringLiteral("Discussion saved without the oldest 2 lines of this session")),
        qPrintable(statusLine()));
    // The status line also names the transcript file pattern.
    QVERIFY2(statusLine().contains(QStringLiteral("transcript-YYYY-MM-DD.txt")),
        qPrintable(statusLine()));
}

void tst_frmMain::saveRoomDiscussionFailure()
{
    m_bot->chatLog()->write(QStringLiteral("words\r\n"));
    QTemporaryDir other;
    QVERIFY(other.isValid());
    // A folder where the file should be cannot be replaced by the file.
    const QString blocked = QDir(other.path()).filePath(QStringLiteral("discussion.rtf"));
    // A folder at the file's path cannot be overwritten by a file, so writing the file fails.
    QVERIFY(QDir().mkpath(blocked));
    modDatabase::setDataFolder(other.path());

    const auto answerer = ModalAnswerer::once(ModalAnswerer::close());
    action("mnuToolsSaveDiscussion")->trigger();
    // Restored right after the trigger, before any check can return early and leave later tests
    // saving into the other folder.
    modDatabase::setDataFolder(m_folder.path());

    QCOMPARE(answerer->seen().size(), 1);
    const ModalAnswerer::Seen box = answerer->seen().constFirst();
    QCOMPARE(box.className, QStringLiteral("QMessageBox"));
    // The box reports the failure with the blocked path instead of the saved message.
    QVERIFY2(!box.text.contains(QStringLiteral("Discussion Saved at")), qPrintable(box.text));
    QVERIFY2(box.text.contains(QDir::toNativeSeparators(blocked)), qPrintable(box.text));
    QCOMPARE(box.title, QStringLiteral("Natterly2"));
    // Nothing is opened after a failed save.
    QVERIFY(m_urls.urls.isEmpty());
}

void tst_frmMain::quickHelpOnF1()
{
    QVERIFY(showActive());
    // The key reaches the shortcut only while the window is active.
    QTest::keyClick(m_window.get(), Qt::Key_F1);
    // The help file is looked for next to the program, as one file URL.
    QCOMPARE(m_urls.urls,
        QList<QUrl>({ QUrl::fromLocalFile(QCoreApplication::applicationDirPath()
            + QStringLiteral("/") + QString::fromLatin1(Product::HelpFileName)) }));
}

void tst_frmMain::webPage()
{
    action("mnuHelpOnWeb")->trigger();
    // The web address is opened as a URL, unchanged.
    QCOMPARE(m_urls.urls, QList<QUrl>({ QUrl(QString::fromLatin1(Product::WebAddress)) }));
}

// Nothing can show the file or the page: the status line says so, with the path.
void tst_frmMain::openFailureOnTheStatusLine_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("shown");
    // File paths are shown with native separators; the web address is shown as it is.
    const QString help = QDir::toNativeSeparators(QCoreApplication::applicationDirPath()
        + QStringLiteral("/") + QString::fromLatin1(Product::HelpFileName));
    QTest::newRow("Quick Help") << "mnuHelpQuick" << help;
    QTest::newRow("web page") << "mnuHelpOnWeb" << QString::fromLatin1(Product::WebAddress);
    // The about box has a link label; the answerer clicks it, so its failure must reach the main
    // window's status line.
    QTest::newRow("about box link") << "mnuHelpAbout" << QString::fromLatin1(Product::WebAddress);
    // The data folder is m_folder, so the saved discussion lands there.
    QTest::newRow("saved discussion")
        << "mnuToolsSaveDiscussion"
        << QDir::toNativeSeparators(m_folder.filePath(QStringLiteral("discussion.rtf")));
}

void tst_frmMain::openFailureOnTheStatusLine()
{
    QFETCH(QString, entry);
    QFETCH(QString, shown);
    // A handler that cannot be called: opening fails as with no program for the file.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_urls, "noSuchMethod");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_urls, "noSuchMethod");
    // Proves the replacement handlers take effect before the entry is triggered.
    QVERIFY(!QDesktopServices::openUrl(QUrl(QString::fromLatin1(Product::WebAddress))));
    // Closes every box the entry opens; in the about box it first clicks the lblVersion label.
    const auto answerer = ModalAnswerer::once(ModalAnswerer::close([](QWidget *w) {
        if (auto *label = w->findChild<QLabel *>(QStringLiteral("lblVersion")))
            QTest::mouseClick(label, Qt::LeftButton);
    }));
    // Entries are looked up by their objectName in the row.
    action(entry.toLatin1().constData())->trigger();
    QCOMPARE(statusLine(), QStringLiteral("Could not open ") + shown
            + QStringLiteral(": no program to show it"));
    // Longer than its panel: whole under the pointer, as text.
    QCOMPARE(find<QLabel>("sbStatusLine")->toolTip(), FormParts::plainToolTip(statusLine()));
}

// The dialogs' "Need Help ?" link: the same report on the main window's status line.
void tst_frmMain::helpLinkFailureOnTheStatusLine_data()
{
    QTest::addColumn<QString>("entry");
    QTest::newRow("settings") << "mnuFileSettings1";
    QTest::newRow("conversation training") << "actionConversationTraining";
    QTest::newRow("unanswered messages") << "actionUnansweredMessages";
}

// Each row opens a dialog from the window and clicks its help title; the failed opening must be
// reported on the main window.
void tst_frmMain::helpLinkFailureOnTheStatusLine()
{
    QFETCH(QString, entry);
    // Only file opening fails; the help file is a local path.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_urls, "noSuchMethod");
    QVERIFY(showActive());
    action(entry.toLatin1().constData())->trigger();
    QWidget *dialog = nullptr;
    // The dialog just opened is the visible top-level widget whose parent is the main window.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->parentWidget() == m_window.get())
            dialog = top;
    }
    QVERIFY(dialog);
    auto *link = dialog->findChild<QLabel *>(QStringLiteral("lblHelpTitle"));
    QVERIFY(link);
    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(statusLine(),
        QStringLiteral("Could not open ") + QDir::toNativeSeparators(HelpLink::helpFilePath())
            + QStringLiteral(": no program to show it"));
    // Closed here so it does not stay open into the next row.
    dialog->close();
}

void tst_frmMain::toolsEntriesOpenTheTrainingDialogs()
{
    QVERIFY(showActive());
    // Not bound to the connection: enabled while not connected.
    find<QMenu>("mnuTools")->popup(QPoint());
    QTRY_VERIFY(find<QMenu>("mnuTools")->isVisible());
    QVERIFY(action("actionConversationTraining")->isEnabled());
    QVERIFY(action("actionUnansweredMessages")->isEnabled());
    find<QMenu>("mnuTools")->close();

    // Each entry chosen twice; a second choice must not open another dialog.
    for (int time = 0; time < 2; ++time) {
        action("actionConversationTraining")->trigger();
        action("actionUnansweredMessages")->trigger();
    }
    // One of each, modeless, owned by the window.
    QCOMPARE(openDialogs<frmTraining>(m_window.get()).size(), 1);
    QCOMPARE(openDialogs<frmUnAns>(m_window.get()).size(), 1);
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(openDialogs<frmSettings>(m_window.get()).size(), 0);
}

void tst_frmMain::unansweredCountInTheToolsEntry()
{
    // The unanswered store starts empty so the counts below are exact.
    modDatabase::DeleteUnanswered();
    QMenu *tools = find<QMenu>("mnuTools");
    QAction *entry = action("actionUnansweredMessages");
    // Emitting aboutToShow directly runs the caption update without showing the menu.
    const auto captionAsOpened = [&] {
        Q_EMIT tools->aboutToShow();
        return entry->text();
    };
    QCOMPARE(captionAsOpened(), QStringLiteral("Unanswered Messages..."));
    modDatabase::AppendUnanswered(QStringLiteral("what is your name"));
    QCOMPARE(captionAsOpened(), QStringLiteral("Unanswered Messages (1)..."));
    modDatabase::AppendUnanswered(QStringLiteral("where are you"));
    modDatabase::AppendUnanswered(QStringLiteral("bye"));
    QCOMPARE(captionAsOpened(), QStringLiteral("Unanswered Messages (3)..."));
    modDatabase::DeleteUnanswered();
    QCOMPARE(captionAsOpened(), QStringLiteral("Unanswered Messages..."));
}

// Larger than the design's size, the chat log takes the extra width and height and the right
// column's lists the extra height; never smaller. Size and place come back at the next start,
// from a section of the store of their own.
void tst_frmMain::windowGrowsAndKeepsItsPlace()
{
    // The window's geometry is stored in this file only, leaving the shared one untouched.
    const StoreFileForOneTest store(m_folder.filePath(QStringLiteral("window.ini")),
        m_folder.filePath(QStringLiteral("settings.ini")));
    QVERIFY(showActive());
    find<QTabBar>("tbTabStrip")->setCurrentIndex(0);
    auto *chat = find<QTextEdit>("txtChat");
    auto *users = find<QTreeView>("lstChatters");
    auto *tabs = find<QTabBar>("tbTabStrip");
    const QSize chatBefore = chat->size();
    const QSize usersBefore = users->size();
    const QSize tabsBefore = tabs->size();

    m_window->resize(900, 600);
    QTRY_COMPARE(m_window->size(), QSize(900, 600));
    // The window grew by 900 - 640 = 260 in width and 600 - 340 = 260 in height; the chat log
    // takes both.
    QTRY_COMPARE(chat->size(), chatBefore + QSize(260, 260));
    // The users list takes only the extra height; the right column keeps its width.
    QCOMPARE(users->size(), usersBefore + QSize(0, 260));
    QCOMPARE(tabs->size(), tabsBefore);
    find<QTabBar>("tbTabStrip")->setCurrentIndex(2);
    // The conversation list, on another page of the same column, grows the same way.
    QTRY_COMPARE(find<QTreeView>("lstConversation")->size(), usersBefore + QSize(0, 260));

    m_window->resize(300, 200);
    // Asked for less than the minimum, the window stays at its design size.
    QTRY_COMPARE(m_window->size(), QSize(640, 340));

    m_window->setGeometry(QRect(40, 50, 800, 500));
    QTRY_COMPARE(m_window->geometry(), QRect(40, 50, 800, 500));
    const QRect place = m_window->geometry();
    // Closing the window is what stores its geometry.
    m_window->close();
    QVERIFY(!modSettings::ReadSetting(QStringLiteral("Window"), QStringLiteral("Geometry"))
                 .isEmpty());
    // Not one of the settings: a store with only the window's place is still a first start.
    QVERIFY(!modSettings::SettingsExist());

    frmMain again(m_bot.get());
    // A new window starts at the design size until it is shown.
    QCOMPARE(again.size(), QSize(640, 340));
    // Showing it as the program does, not as a first start, puts back the stored place.
    again.showAtStartUp(false);
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QCOMPARE(again.geometry(), place);
}

// A line longer than the view's bound shows cut with a mark; the log keeps it whole, and the
// line after it shows in full.
void tst_frmMain::longLinesCutInTheView()
{
    ChatLog *log = m_bot->chatLog();
    auto *chat = find<QTextEdit>("txtChat");
    // One MiB of text in a single line, far past the view's bound.
    const QString huge(1024 * 1024, QLatin1Char('x'));
    log->write(QStringLiteral("PM From alice : "), ChatLog::Red);
    log->write(huge, ChatLog::Black);
    log->write(QStringLiteral("\r\n"));
    log->write(QStringLiteral("after\r\n"));

    QTextDocument *document = chat->document();
    const QString cutLine = document->findBlockByNumber(0).text();
    // The view keeps the first ViewLineLimit characters and appends the cut mark.
    QCOMPARE(cutLine.size(), frmMain::ViewLineLimit + frmMain::CutMark.size());
    QVERIFY(cutLine.startsWith(QStringLiteral("PM From alice : xxx")));
    QVERIFY(cutLine.endsWith(frmMain::CutMark));
    QCOMPARE(document->findBlockByNumber(1).text(), QStringLiteral("after"));
    // The log keeps the line whole; only the view cuts it.
    QVERIFY(log->plainText().contains(huge));

    // Pieces of one line count together: the bound holds across them.
    for (int i = 0; i < 10; ++i)
        log->write(QString(1000, QLatin1Char('y')));
    log->write(QStringLiteral("\r\n"));
    const QString pieced = document->findBlockByNumber(2).text();
    QCOMPARE(pieced, QString(frmMain::ViewLineLimit, QLatin1Char('y')) + frmMain::CutMark);
    // A line at the bound shows whole, without a mark.
    log->write(QString(frmMain::ViewLineLimit, QLatin1Char('z')) + QStringLiteral("\r\n"));
    QCOMPARE(document->findBlockByNumber(3).text(), QString(frmMain::ViewLineLimit, QLatin1Char('z')));
}

// The view lets go of what the log lets go of, by its character bound as by its line bound.
void tst_frmMain::viewFollowsTheLogsCharacterBound()
{
    m_window.reset();
    ChatLog *log = m_bot->chatLog();
    // Set before the new window is built, so the window is made with the log's bound in place.
    log->setCharacterLimit(10000);
    m_window = std::make_unique<frmMain>(m_bot.get());
    auto *chat = find<QTextEdit>("txtChat");
    // Each line is about 410 characters with its break, so a hundred of them are about four times
    // the bound.
    for (int i = 0; i < 100; ++i)
        log->write(QStringLiteral("line %1 ").arg(i) + QString(400, QLatin1Char('w'))
            + QStringLiteral("\r\n"));
    QVERIFY(log->characterCount() <= 10000);
    // The document counts one more character for its closing paragraph separator.
    QVERIFY(chat->document()->characterCount() <= 10000 + 1);
    QVERIFY(chat->toPlainText().startsWith(QStringLiteral("line ")));
    QVERIFY(chat->toPlainText().contains(QStringLiteral("line 99 ")));
    QVERIFY(!chat->toPlainText().contains(QStringLiteral("line 50 ")));
    // Line breaks plus one give the view's blocks; the log's lines plus the empty block after the
    // last break must match them.
    QCOMPARE(chat->toPlainText().count(QLatin1Char('\n')) + 1, int(log->lineCount()) + 1);
}

// Far past the log's line bound, the view lets go of what the log lets go of, a chunk at a
// time: both stay bounded and hold the newest lines in their order and colours, the long ones
// cut in the view as they were shown.
void tst_frmMain::viewHoldsTheNewestLinesPastTheBound()
{
    m_window.reset();
    ChatLog *log = m_bot->chatLog();
    log->setLineLimit(100);
    m_window = std::make_unique<frmMain>(m_bot.get());
    auto *chat = find<QTextEdit>("txtChat");
    // Ten times the line limit of 100, so the log drops lines many times over.
    const int written = 1000;
    const auto head = [](int i) { return QStringLiteral("user%1 : ").arg(i); };
    const auto text = [](int i) {
        return i % 37 == 0 ? QString(frmMain::ViewLineLimit + 100, QLatin1Char('w'))
                           : QStringLiteral("line %1").arg(i);
    };
    for (int i = 0; i < written; ++i) {
        log->write(head(i), ChatLog::Blue);
        log->write(text(i) + QStringLiteral("\r\n"), ChatLog::Black);
        // Both bounds are checked after every line, not only at the end; the view may have one
        // more block, the empty one after the last break.
        QVERIFY(log->lineCount() <= 100);
        QVERIFY(chat->document()->blockCount() <= 101);
    }
    const int kept = int(log->lineCount());
    // At least 90 of the 100 allowed lines are kept.
    QVERIFY2(kept >= 90, qPrintable(QString::number(kept)));
    // Every line written and not kept is counted as dropped.
    QCOMPARE(log->droppedLineCount(), written - kept);

    QStringList logLines;
    QStringList viewLines;
    // The lines expected are the newest kept ones, in order; in the view the long ones are cut as
    // shown.
    for (int i = written - kept; i < written; ++i) {
        logLines << head(i) + text(i);
        const QString shown = head(i) + text(i);
        viewLines << (shown.size() > frmMain::ViewLineLimit
                ? shown.left(frmMain::ViewLineLimit) + frmMain::CutMark
                : shown);
    }
    // The log keeps CRLF after each line; the view uses plain newlines.
    QCOMPARE(log->plainText(), logLines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    QCOMPARE(chat->toPlainText(), viewLines.join(QLatin1Char('\n')) + QLatin1Char('\n'));

    // Each kept line starts with its sender in blue, its text in black.
    for (QTextBlock block = chat->document()->firstBlock(); block.isValid() && block.length() > 1;
         block = block.next()) {
        QTextBlock::iterator fragment = block.begin();
        QVERIFY(!fragment.atEnd());
        QCOMPARE(fragment.fragment().charFormat().foreground().color(), QColor(Qt::blue));
        QVERIFY2(fragment.fragment().text().endsWith(QStringLiteral(" : ")),
            qPrintable(fragment.fragment().text()));
        ++fragment;
        QVERIFY(!fragment.atEnd());
        QCOMPARE(fragment.fragment().charFormat().foreground().color(), QColor(Qt::black));
    }
}

void tst_frmMain::loginDialog()
{
    m_bot->YCht()->setServer_Login(hostPort(m_server->loginPort()));
    // Straight to the server here: this test has no use for the tap.
    m_bot->YCht()->setServer_Chat(hostPort(m_server->chatPort()));
    const QString user = m_botUser;
    // Fills the login dialog and presses Return; any other box is closed unanswered, and the
    // dialog too if it stays open.
    const auto answerer = ModalAnswerer::once([&](QWidget *w) {
        auto *id = w->findChild<QLineEdit *>(QStringLiteral("txtID"));
        auto *password = w->findChild<QLineEdit *>(QStringLiteral("txtPassword"));
        if (!id || !password) {
            w->close();
            return;
        }
        id->setText(user);
        password->setText(QStringLiteral("secret"));
        QTest::keyClick(password, Qt::Key_Return);
        if (w->isVisible())
            w->close();
    });
    action("mnuFileLogin")->trigger();
    QCOMPARE(answerer->seen().size(), 1);
    QCOMPARE(answerer->seen().constFirst().className, QStringLiteral("frmLogin"));
    // The window says it is connecting while the login is under way.
    QCOMPARE(statusLine(), QStringLiteral("Connecting...Please wait."));
    QTRY_VERIFY_WITH_TIMEOUT(m_bot->HasJoinedRoom(), 10000);
    QCOMPARE(m_bot->YCht()->JoinedRoom(), Room);
}

void tst_frmMain::aboutBox()
{
    const auto answerer = ModalAnswerer::once(ModalAnswerer::close());
    action("mnuHelpAbout")->trigger();
    QCOMPARE(answerer->seen().size(), 1);
    QCOMPARE(answerer->seen().constFirst().className, QStringLiteral("frmAbout"));
    // The about box is owned by the main window.
    QCOMPARE(answerer->seen().constFirst().owner, m_window.get());
}

void tst_frmMain::hostileTextsShowLiterally()
{
    WSock *ycht = m_bot->YCht();
    // Without a connection the bot's sends raise errors; the board's clock moves 10 s at each
    // look, so that no error holds the status line against the hostile line.
    m_bot->board()->setClocks({}, [ms = qint64(0)]() mutable { return ms += 10000; });
    m_bot->StartStop();
    // The socket's signals are emitted directly, so the texts reach the window without a server.
    Q_EMIT ycht->RoomJoined(Hostile, Hostile);
    Q_EMIT ycht->UserEntered(Hostile);
    Q_EMIT ycht->ReceivedMessage(Hostile, Hostile);
    Q_EMIT ycht->ReceivedPrivateMessage(Hostile, QStringLiteral("hi ") + Hostile);
    Q_EMIT ycht->Away(Hostile);

    auto *chat = find<QTextEdit>("txtChat");
    const QString shown = chat->toPlainText();
    QVERIFY2(shown.contains(Hostile + QStringLiteral(" : ")), qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("<img src=\"/path/to/a/file\">")), qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("PM From ") + Hostile), qPrintable(shown));
    // Nothing in the log was read as markup: no image, no bold run outside the bot's own.
    QVERIFY(!chat->document()->toHtml().contains(QStringLiteral("<img")));
    for (QTextBlock block = chat->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            QVERIFY(!it.fragment().charFormat().isImageFormat());
    }

    auto *users = find<QTreeView>("lstChatters");
    // The header and the first user both show the text as it is.
    QCOMPARE(users->model()->headerData(0, Qt::Horizontal).toString(), Hostile);
    QCOMPARE(users->model()->index(0, 0).data().toString(), Hostile);

    auto *status = find<QLabel>("sbStatusLine");
    QCOMPARE(status->text(), Hostile);
    QCOMPARE(status->textFormat(), Qt::PlainText);
    // Its tooltip holds the text escaped: no tag of it is read.
    QVERIFY(status->toolTip().contains(Hostile.toHtmlEscaped()));
    QVERIFY(!status->toolTip().contains(QStringLiteral("<img")));
}

void tst_frmMain::settingsEntriesOpenTheDialog_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("then");
    QTest::addColumn<int>("thenPage");
    // Each row opens one page, then another entry switches to the next page round.
    QTest::newRow("General, then Training") << "mnuFileSettings1" << 0 << "mnuFileSettings2" << 1;
    QTest::newRow("Training, then Room Post Mode Settings")
        << "mnuFileSettings2" << 1 << "mnuFileSettings3" << 2;
    QTest::newRow("Room Post Mode Settings, then General")
        << "mnuFileSettings3" << 2 << "mnuFileSettings1" << 0;
}

// The dialog is modeless, keeps its edits across page switches, and is deleted when closed.
void tst_frmMain::settingsEntriesOpenTheDialog()
{
    QFETCH(QString, entry);
    QFETCH(int, page);
    QFETCH(QString, then);
    QFETCH(int, thenPage);
    QVERIFY(showActive());
    action(qPrintable(entry))->trigger();
    QList<frmSettings *> open = openDialogs<frmSettings>(m_window.get());
    QCOMPARE(open.size(), 1);
    // A guarded pointer, so the test can tell when the dialog has been deleted.
    QPointer<frmSettings> dialog = open.constFirst();
    QVERIFY(!dialog->isModal());
    QCOMPARE(settingsPage(dialog), page);
    // The main window stays usable meanwhile.
    QVERIFY(!QApplication::activeModalWidget());

    // A second entry switches the page of the same dialog; its edits stay.
    dialog->findChild<QLineEdit *>(QStringLiteral("txtDefault"))->setText(QStringLiteral("edit"));
    action(qPrintable(then))->trigger();
    open = openDialogs<frmSettings>(m_window.get());
    QCOMPARE(open.size(), 1);
    QCOMPARE(open.constFirst(), dialog.data());
    QCOMPARE(settingsPage(dialog), thenPage);
    QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("txtDefault"))->text(), "edit");

    // Closed, the dialog is gone; the next opening reads the store again.
    dialog->close();
    // Deletion after close is deferred, so the test waits for it.
    QTRY_VERIFY(dialog.isNull());
    action(qPrintable(entry))->trigger();
    open = openDialogs<frmSettings>(m_window.get());
    QCOMPARE(open.size(), 1);
    // The unsaved edit is gone; the dialog shows the stored default response again.
    QCOMPARE(open.constFirst()->findChild<QLineEdit *>(QStringLiteral("txtDefault"))->text(), "ok");
    QCOMPARE(settingsPage(open.constFirst()), page);
}

void tst_frmMain::settingsSaveReachesTheBot()
{
    const StoreFileForOneTest store(m_folder.filePath(QStringLiteral("saved.ini")),
        m_folder.filePath(QStringLiteral("settings.ini")));
    // Built-in settings in a fresh file, so saving writes only what this test changes.
    storeBuiltIn();

    // Opened by the window's own method instead of a menu.
    m_window->ShowSettingsPage(0);
    frmSettings *dialog = openDialogs<frmSettings>(m_window.get()).value(0);
    QVERIFY(dialog);
    // Speed 3 must show up as a 3333 ms PM timer interval and as "3" in the store.
    dialog->findChild<QSlider *>(QStringLiteral("HSSpeed"))->setValue(3);
    dialog->findChild<QLineEdit *>(QStringLiteral("txtDefault"))->setText(QStringLiteral("sure"));
    // Save is pressed and released with the right button.
    QTest::mousePress(dialog->findChild<Command *>(QStringLiteral("cmdSave")), Qt::RightButton);
    QTest::mouseRelease(dialog->findChild<Command *>(QStringLiteral("cmdSave")), Qt::RightButton);

    QVERIFY(!dialog->isVisible());
    QCOMPARE(m_bot->timers()->tmrSendPM()->interval(), 3333);
    QCOMPARE(m_bot->keeper()->settings().DefaultResponse, "sure");
    QCOMPARE(modSettings::ReadSetting(QStringLiteral("General"), QStringLiteral("Speed")), "3");
    // Saving settings leaves the bot in mode 1.
    QCOMPARE(m_bot->BotMode(), 1);
}

// A first start as the program makes it: the run builds and starts the bot, the window shows
// it, then the settings dialog opens in front, active, with the focus on its first control.
void tst_frmMain::firstStartStoresTheBuiltInSettings()
{
    // An empty store for this test, so the run sees a first start.
    const StoreFileForOneTest store(m_folder.filePath(QStringLiteral("first-start.ini")),
        m_folder.filePath(QStringLiteral("settings.ini")));
    QVERIFY(!modSettings::SettingsExist());

    NatterlyOptions options;
    options.dataDir = m_folder.path();
    BotRun run(options, false);
    // The run has already stored the built-in settings and flagged a first start.
    QVERIFY(run.bot()->keeper()->isFirstStart());
    BotController &bot = *run.bot();
    // The settings are stored by now: the dialog only shows them.
    QSignalSpy saves(bot.keeper(), &SettingsKeeper::saved);
    frmMain window(&bot);
    window.showAtStartUp(run.bot()->keeper()->isFirstStart());

    // Every built-in key, and only those, is in the store.
    QCOMPARE(storedKeys(), builtInKeys());
    const BotSettings builtIn = modSettings::builtIn();
    const BotSettings &copies = bot.keeper()->settings();
    QCOMPARE(copies.Speed, builtIn.Speed);
    QCOMPARE(copies.StartInAdv, builtIn.StartInAdv);
    QCOMPARE(copies.DefaultResponse, builtIn.DefaultResponse);
    QCOMPARE(copies.DummyMsg, builtIn.DummyMsg);
    QCOMPARE(QString::number(copies.RoomRepeat), builtIn.roomRepeatText);
    QCOMPARE(QString::number(copies.PMDuration), builtIn.pmDurationText);
    QCOMPARE(copies.AutoReply, builtIn.AutoReply);
    QCOMPARE(copies.RoomList, builtIn.RoomList);
    QCOMPARE(copies.DefaultMessages, builtIn.DefaultMessages);
    // The timers follow the built-in settings and none of them runs yet.
    QCOMPARE(bot.timers()->tmrSendPM()->interval(), 2000);
    QCOMPARE(bot.timers()->tmrRoomPost()->Interval(), 1.0f);
    QCOMPARE(bot.timers()->tmrRoomChange()->Interval(), 5.0f);
    QVERIFY(!bot.timers()->tmrRoomPost()->Enabled());
    QVERIFY(!bot.timers()->tmrRoomChange()->Enabled());
    QVERIFY(!bot.timers()->tmrSendPM()->isActive());
    // This run stays in Conversation Mode, in the built-in room, on the built-in hosts.
    QCOMPARE(bot.BotMode(), 1);
    QVERIFY(!bot.BotRunning());
    QCOMPARE(bot.CurrentRoom(), QStringLiteral("India:1"));
    QCOMPARE(bot.YCht()->Server_Login(), QStringLiteral("localhost:8080"));
    QCOMPARE(bot.YCht()->Server_Chat(), QStringLiteral("localhost:8002"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Natterly 2.00 ( Not Logged In )"));
    QCOMPARE(window.findChild<QAction *>(QStringLiteral("mnuFileStartStop"))->text(),
        QStringLiteral("Start Bot"));
    QCOMPARE(window.findChild<QLineEdit *>(QStringLiteral("txtMessageSent"))->text(), QString());
    QCOMPARE(
        window.findChild<QLineEdit *>(QStringLiteral("txtMessageReceived"))->text(), QString());
    QCOMPARE(window.findChild<Command *>(QStringLiteral("cmdMode"))->Caption(),
        QStringLiteral("Simple Answer Mode"));
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("sbStatusLine"))->text(),
        QStringLiteral("Not Connected"));

    // The dialog stays on screen on its General page, showing what was stored.
    const QList<frmSettings *> open = openDialogs<frmSettings>(&window);
    QCOMPARE(open.size(), 1);
    frmSettings *dialog = open.constFirst();
    QCOMPARE(settingsPage(dialog), 0);
    // The dialog's values equal the built-in settings.
    QCOMPARE(dialog->values(), builtIn);
    QCOMPARE(saves.size(), 0);

    // In front of the main window, which is shown, and active, with the focus on its first
    // control: the first one the Tab key reaches.
    QVERIFY(window.isVisible());
    QCOMPARE(dialog->parentWidget(), &window);
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    QCOMPARE(QApplication::activeWindow(), dialog);
    // Walks the focus chain from the dialog to the first visible widget that takes Tab focus;
    // coming back to the dialog means none was found.
    QWidget *first = dialog->nextInFocusChain();
    while (first != dialog && !(first->focusPolicy() & Qt::TabFocus && first->isVisible()))
        first = first->nextInFocusChain();
    QVERIFY(first != dialog);
    QCOMPARE(QApplication::focusWidget(), first);
    QCOMPARE(first->objectName(), QStringLiteral("optOptions0"));
}

// A platform named on purpose (these tests run on offscreen) gets the window, whose controls
// are found by their names; --headless makes none.
void tst_frmMain::namedPlatformGetsTheWindow()
{
    const QStringList program { QStringLiteral("natterly") };
    // These tests run on the offscreen platform.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    QVERIFY(!headlessWanted(program));
    QVERIFY(headlessWanted(program + QStringList { QStringLiteral("--headless") }));

    // The fixture's window is destroyed so the one built here is the only frmMain left.
    m_window.reset();
    NatterlyOptions options;
    options.dataDir = m_folder.path();
    BotRun run(options, false);
    frmMain window(run.bot());
    window.showAtStartUp(run.bot()->keeper()->isFirstStart());
    frmMain *shown = nullptr;
    // Finds the visible top-level frmMain, which must be this test's window.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->objectName() == QStringLiteral("frmMain") && top->isVisible())
            shown = qobject_cast<frmMain *>(top);
    }
    QCOMPARE(shown, &window);
    for (const char *name : { "fMain", "txtChat", "tbTabStrip", "lstChatters", "fStatus",
             "lstConversation", "cmdMode", "txtMessageSent", "txtMessageReceived",
             "txtRoomChange", "txtSentAt", "sbStatus" })
        QVERIFY2(shown->findChild<QWidget *>(QString::fromLatin1(name)), name);
}

void tst_frmMain::goOpensTheTrainingDialogs_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("Conversation Training") << "cmdGoConversation";
    QTest::newRow("Un-Answered Message") << "cmdUnAns";
}

void tst_frmMain::goOpensTheTrainingDialogs()
{
    QFETCH(QString, button);
    // Selects which dialog kind is counted for this row.
    const bool training = button == QStringLiteral("cmdGoConversation");
    const auto openCount = [&] {
        return training ? openDialogs<frmTraining>(m_window.get()).size()
                        : openDialogs<frmUnAns>(m_window.get()).size();
    };
    QVERIFY(showActive());
    // Twice, to show the second press brings back the open dialog instead of adding one.
    for (int time = 0; time < 2; ++time) {
        // The Training page of settings holds both Go buttons.
        action("mnuFileSettings2")->trigger();
        frmSettings *settings = openDialogs<frmSettings>(m_window.get()).value(0);
        QVERIFY(settings);
        QTest::mousePress(settings->findChild<Command *>(button), Qt::LeftButton);
        QTest::mouseRelease(settings->findChild<Command *>(button), Qt::LeftButton);
        // Pressing Go closes the settings dialog.
        QVERIFY(!settings->isVisible());
        // One at a time: the second Go > brings the open one to the front.
        QCOMPARE(openCount(), 1);
        QCOMPARE(openDialogs<frmSettings>(m_window.get()).size(), 0);
    }
    QVERIFY(!QApplication::activeModalWidget());
    const qsizetype trainingDialogs = openDialogs<frmTraining>(m_window.get()).size()
        + openDialogs<frmUnAns>(m_window.get()).size();
    QCOMPARE(trainingDialogs, 1);
}

void tst_frmMain::closingTheWindowClosesItsDialogs()
{
    const QString dataFile = m_folder.filePath(QStringLiteral("Data.xml"));
    // Removed so its presence after the close shows the training dialogs wrote it.
    QFile::remove(dataFile);
    QVERIFY(showActive());
    action("mnuFileSettings2")->trigger();
    frmSettings *settings = openDialogs<frmSettings>(m_window.get()).value(0);
    QVERIFY(settings);
    // Opens the unanswered dialog, then the training dialog, then leaves the settings dialog open
    // on General with an unsaved edit.
    QTest::mousePress(settings->findChild<Command *>(QStringLiteral("cmdUnAns")), Qt::LeftButton);
    QTest::mouseRelease(settings->findChild<Command *>(QStringLiteral("cmdUnAns")), Qt::LeftButton);
    action("mnuFileSettings2")->trigger();
    settings = openDialogs<frmSettings>(m_window.get()).value(0);
    QVERIFY(settings);
    QTest::mousePress(
        settings->findChild<Command *>(QStringLiteral("cmdGoConversation")), Qt::LeftButton);
    QTest::mouseRelease(
        settings->findChild<Command *>(QStringLiteral("cmdGoConversation")), Qt::LeftButton);
    action("mnuFileSettings1")->trigger();
    settings = openDialogs<frmSettings>(m_window.get()).value(0);
    QVERIFY(settings);
    settings->findChild<QLineEdit *>(QStringLiteral("txtDefault"))->setText(QStringLiteral("lost"));
    QCOMPARE(openDialogs<frmTraining>(m_window.get()).size(), 1);
    QCOMPARE(openDialogs<frmUnAns>(m_window.get()).size(), 1);

    // Closing the window must close every dialog it owns.
    m_window->close();

    QVERIFY(!m_window->isVisible());
    QCOMPARE(openDialogs<frmTraining>(m_window.get()).size(), 0);
    QCOMPARE(openDialogs<frmUnAns>(m_window.get()).size(), 0);
    QCOMPARE(openDialogs<frmSettings>(m_window.get()).size(), 0);
    // The training dialogs closed as their close boxes do: the training file is written.
    QVERIFY(QFile::exists(dataFile));
    // The settings dialog closed without saving.
    QCOMPARE(modSettings::ReadSetting(QStringLiteral("General"), QStringLiteral("DefaultResponse")),
        QStringLiteral("ok"));
    QCOMPARE(m_bot->keeper()->settings().DefaultResponse, QStringLiteral("ok"));
}

// The unanswered dialog asks about responses not yet trained: going back to them keeps the
// window open as well; discarding them lets both close.
void tst_frmMain::closingTheWindowKeepsTypedResponses()
{
    // One unanswered message waits in the list.
    QVERIFY(writeFileBytes(m_folder.filePath(QStringLiteral("UnAns.dat")), "where are you\r\n"));
    QVERIFY(showActive());
    action("actionUnansweredMessages")->trigger();
    frmUnAns *dialog = openDialogs<frmUnAns>(m_window.get()).value(0);
    QVERIFY(dialog);
    auto *list = dialog->findChild<QAbstractItemView *>(QStringLiteral("lstUnAns"));
    QVERIFY(list);
    QCOMPARE(list->model()->rowCount(), 1);
    // Selects the message so a typed response belongs to it.
    list->selectionModel()->setCurrentIndex(list->model()->index(0, 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    dialog->findChild<QLineEdit *>(QStringLiteral("txtResponse1"))
        ->setText(QStringLiteral("in the lounge"));

    {
        // Scoped: this answerer presses Cancel on the one box and goes before the next.
        ModalAnswerer script({ ModalAnswerer::press(QMessageBox::Cancel) });
        // Cancel keeps the window open; close returns false.
        QVERIFY(!m_window->close());
        QCOMPARE(script.seen().size(), 1);
    }
    QVERIFY(m_window->isVisible());
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("txtResponse1"))->text(),
        QStringLiteral("in the lounge"));

    {
        // Discard lets the window and its dialog close.
        ModalAnswerer script({ ModalAnswerer::press(QMessageBox::Discard) });
        QVERIFY(m_window->close());
    }
    QVERIFY(!m_window->isVisible());
}

void tst_frmMain::exitClosesTheWindow()
{
    QVERIFY(showActive());
    action("mnuFileExit")->trigger();
    QVERIFY(!m_window->isVisible());
}

// Ways a login can fail; FailedLogin gives servers that fail each way.
void tst_frmMain::failedLoginOnTheStatusBar_data()
{
    QTest::addColumn<int>("way");
    QTest::newRow("wrong password") << int(FailedLogin::WrongPassword);
    QTest::newRow("silent login server") << int(FailedLogin::SilentLoginServer);
    QTest::newRow("refused connection") << int(FailedLogin::RefusedConnection);
    QTest::newRow("full room") << int(FailedLogin::FullRoom);
}

// What the connection reports of a failed login stands on the status bar, on one line.
void tst_frmMain::failedLoginOnTheStatusBar()
{
    QFETCH(int, way);
    const FailedLogin failing { FailedLogin::Way(way) };
    m_bot->YCht()->setServer_Login(failing.loginServer());
    m_bot->YCht()->setServer_Chat(failing.chatServer());
    // A short wait for the silent server so the error comes within the 10 s wait below; other rows
    // fail on their own.
    m_bot->YCht()->setAnswerTimeout(way == FailedLogin::SilentLoginServer ? 500 : 60000);
    QSignalSpy errors(m_bot->YCht(), &WSock::Error);
    // Set first, so the check below proves the error replaced it.
    m_bot->board()->AddLog(QStringLiteral("Connecting...Please wait."));
    m_bot->login(m_botUser, QStringLiteral("secret"));
    QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 10000);
    // The error made into one line, as the status line shows it.
    const QString text = ReplyEngine::asOneLine(errors.constFirst().constFirst().toString());
    QCOMPARE(statusLine(), text);
    QVERIFY(statusLine() != QStringLiteral("Connecting...Please wait."));
    if (way == FailedLogin::FullRoom)
        QCOMPARE(statusLine(), WSock::RoomFullText);
    // No modal box reports the failure.
    QVERIFY(!QApplication::activeModalWidget());
}

// Tools > Activity opens one modeless window; a second choice brings the same one forward.
void tst_frmMain::activityWindowOneAtATime()
{
    QVERIFY(showActive());
    // Enabled without a connection.
    QVERIFY(action("actionActivity")->isEnabled());
    action("actionActivity")->trigger();
    QWidget *first = m_window->findChild<QWidget *>(QStringLiteral("activityWindow"));
    QVERIFY(first);
    QVERIFY(first->isVisible());
    QVERIFY(!first->isModal());
    QCOMPARE(first->windowTitle(), QStringLiteral("Activity"));
    action("actionActivity")->trigger();
    QCOMPARE(m_window->findChildren<QWidget *>(QStringLiteral("activityWindow")).size(), 1);
    first->close();
    // Deletion after close is deferred, so the test waits for it.
    QTRY_VERIFY(!m_window->findChild<QWidget *>(QStringLiteral("activityWindow")));
    action("actionActivity")->trigger();
    // After closing, a new window opens.
    QVERIFY(m_window->findChild<QWidget *>(QStringLiteral("activityWindow")));
}

void tst_frmMain::statusTextClickOpensItsHistory()
{
    QVERIFY(showActive());
    StatusBoard *board = m_bot->board();
    board->AddError(QStringLiteral("Could not open help.html: no program to show it"));
    board->AddLog(QStringLiteral("Received PM from ") + Hostile);
    // The board's history length is taken after both lines are added.
    const int lines = int(board->history().size());

    auto *label = find<QLabel>("sbStatusLine");
    // A right click opens no history.
    QTest::mouseClick(label, Qt::RightButton);
    QVERIFY(!m_window->findChild<QWidget *>(QStringLiteral("statusHistoryWindow")));
    QTest::mouseClick(label, Qt::LeftButton);
    auto *history = m_window->findChild<QWidget *>(QStringLiteral("statusHistoryWindow"));
    QVERIFY(history);
    QVERIFY(history->isVisible());
    QVERIFY(!history->isModal());
    QCOMPARE(history->windowTitle(), QStringLiteral("Status History"));

    auto *list = history->findChild<QTreeWidget *>(QStringLiteral("lstStatusHistory"));
    QVERIFY(list);
    QCOMPARE(list->topLevelItemCount(), lines);
    // Newest first, each with its time; the hostile text as it is.
    const QTreeWidgetItem *newest = list->topLevelItem(0);
    QCOMPARE(newest->text(2), QStringLiteral("Received PM from ") + Hostile);
    QCOMPARE(newest->text(0), StatusHistoryWindow::timeText(board->history().constFirst().at));
    QVERIFY(!newest->text(0).isEmpty());
    QCOMPARE(newest->text(1), QString());
    const QTreeWidgetItem *error = list->topLevelItem(1);
    QCOMPARE(error->text(2), QStringLiteral("Could not open help.html: no program to show it"));
    QCOMPARE(error->text(1), QStringLiteral("Error"));
    QVERIFY(error->font(2).bold());
    QVERIFY(!newest->font(2).bold());
    // An error row is bold and in another colour.
    QVERIFY(error->foreground(2).color() != newest->foreground(2).color());

    // It follows the board while open, and there is one at a time.
    board->AddLog(QStringLiteral("Join Successfull"));
    // The open window adds new lines at the top.
    QCOMPARE(list->topLevelItemCount(), lines + 1);
    QCOMPARE(list->topLevelItem(0)->text(2), QStringLiteral("Join Successfull"));
    // A second click does not open another history window.
    QTest::mouseClick(label, Qt::LeftButton);
    QCOMPARE(m_window->findChildren<QWidget *>(QStringLiteral("statusHistoryWindow")).size(), 1);
    history->close();
    QTRY_VERIFY(!m_window->findChild<QWidget *>(QStringLiteral("statusHistoryWindow")));
}

// An error stays on the status line while routine lines come in, and they stay in the history.
void tst_frmMain::errorHeldOnTheStatusLine()
{
    StatusBoard *board = m_bot->board();
    // Shared so the copied lambda reads the time the test sets.
    const auto ms = std::make_shared<qint64>(0);
    board->setClocks({}, [ms] { return *ms; });
    board->AddError(QStringLiteral("Could not open help.html: no program to show it"));
    *ms = 900;
    board->AddLog(QStringLiteral("Received PM from amy"));
    QCOMPARE(statusLine(), QStringLiteral("Could not open help.html: no program to show it"));
    QCOMPARE(board->history().constFirst().text, QStringLiteral("Received PM from amy"));
    *ms = 5000;
    // By 5000 ms the hold can be released, showing the newest line.
    board->releaseHold();
    QCOMPARE(statusLine(), QStringLiteral("Received PM from amy"));
    board->setClocks({}, {});
}

// In a window wide enough, the right column widens and the tab captions stand on one line; at
// the design size they wrap onto two.
void tst_frmMain::tabCaptionsOnOneLineWhenWide()
{
    QVERIFY(showActive());
    auto *tabs = find<QTabBar>("tbTabStrip");
    const int lineSpacing = QFontMetrics(tabs->font()).lineSpacing();
    // At the design size the captions wrap onto two lines.
    QVERIFY(tabs->tabRect(0).height() >= 2 * lineSpacing);
    QVERIFY(tabs->height() >= 2 * lineSpacing);

    m_window->resize(1280, 700);
    QTRY_COMPARE(m_window->size(), QSize(1280, 700));
    QTRY_VERIFY(tabs->height() < 2 * lineSpacing);
    for (int i = 0; i < tabs->count(); ++i) {
        QVERIFY(tabs->tabRect(i).height() < 2 * lineSpacing);
        // Each tab is wide enough for its caption.
        QVERIFY(tabs->tabRect(i).width()
            >= QFontMetrics(tabs->font()).horizontalAdvance(tabs->tabText(i)));
    }
    // The pages below stand as wide as the tabs, the chat log keeps the most of the width.
    auto *users = find<QTreeView>("lstChatters");
    QCOMPARE(users->width(), tabs->width());
    QVERIFY(find<QTextEdit>("txtChat")->width() >= 1280 / 2);
    // The column fills the list inside its frame on both sides.
    QCOMPARE(users->columnWidth(0), users->width() - 2 * users->frameWidth());

    m_window->resize(640, 340);
    QTRY_VERIFY(tabs->tabRect(0).height() >= 2 * lineSpacing);
    QTRY_VERIFY(tabs->height() >= 2 * lineSpacing);
    // Back at the design size, the tab strip is 214 px wide again.
    QCOMPARE(tabs->width(), 214);
}

// The activity window opens over the main window, centred on it, wherever that stands.
void tst_frmMain::activityWindowOpensOverTheMainWindow()
{
    QVERIFY(showActive());
    // A place away from the screen's corner, so the checks prove the window is centred on the main
    // window.
    m_window->setGeometry(QRect(130, 90, 700, 420));
    QTRY_COMPARE(m_window->geometry(), QRect(130, 90, 700, 420));
    action("actionActivity")->trigger();
    auto *activity = m_window->findChild<QWidget *>(QStringLiteral("activityWindow"));
    QVERIFY(activity);
    QVERIFY(QTest::qWaitForWindowExposed(activity));
    const QRect main = m_window->geometry();
    const QRect placed = activity->geometry();
    const auto text = [](const QRect &r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    QVERIFY2(main.contains(placed), qPrintable(text(placed) + " in " + text(main)));
    // One pixel of slack for rounding when the sizes differ by an odd number.
    QVERIFY2(qAbs(placed.center().x() - main.center().x()) <= 1,
        qPrintable(text(placed) + " in " + text(main)));
    QVERIFY(qAbs(placed.center().y() - main.center().y()) <= 1);
    activity->close();
}

// Creates the application and runs the tests of tst_frmMain.
QTEST_MAIN(tst_frmMain)
#include "tst_frmMain.moc"
