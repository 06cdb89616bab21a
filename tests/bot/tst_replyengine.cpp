/*
 * Tests the chat bot's reply engine at three levels: static text helpers that clean private
 * messages, strip formatting and flatten line breaks; the lookup that picks a response from a
 * training table; and the handling of private and room messages. Messages reach the engine either
 * through a full BotController, connected to a scripted peer or to a chat server from startServer,
 * or directly through EngineRig, which wires the engine to recorders and a hand-driven clock. init
 * gives every test a fresh data folder, training store and BotRig, and cleanup tears them down
 * before the next test. Later tests check that a partner answering too fast is paused once, and
 * that two bots sharing one training stop talking to each other.
 */
#include "botrig.h"
#include "tests/support/scriptedpeer.h"

#include "bot/botcontroller.h"
#include "bot/chatlog.h"
#include "bot/conversationmodel.h"
#include "bot/loopguard.h"
#include "bot/replyengine.h"
#include "bot/sendqueue.h"
#include "bot/statusboard.h"
#include "recordingsends.h"
#include "settings/settingskeeper.h"
#include "training/modDatabase.h"
#include "training/trainingstore.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

namespace {

// The escape character, code 27. It opens the sequences that the cleaners remove through the next
// m or M.
const QString Esc = QString(QChar(27));

// Entries as "Message|Response1|Response2|Response3", appended in this order to an empty table.
void fill(EntryTable &table, const QStringList &entries)
{
    // Clearing first makes each call replace the previous training instead of adding to it.
    table.clear();
    for (const QString &line : entries) {
        // The appended "|||" guarantees at least four fields even for short lines, so f.at(3) is
        // always in range. For example, "hello|hi" becomes "hello|hi|||", which splits into
        // "hello", "hi", "", "", "", and only the first four are used.
        const QStringList f = (line + "|||").split('|');
        table.append();
        // The entry is written at the table's current index just after append, so each line fills
        // the newly appended row, in input order.
        table.setEntry(table.currentIndex(), { f.at(0), f.at(1), f.at(2), f.at(3) });
    }
}

// Each piece of the chat log as "colour:text", colours by name.
QStringList logOf(const ChatLog &log)
{
    QStringList out;
    for (const ChatPiece &p : log.pieces()) {
        // Colours without a name below fall back to their hex number, so an unexpected colour
        // still shows in a comparison.
        QString colour = QString::number(p.colour, 16);
        if (p.colour == ChatLog::Red)
            colour = "red";
        else if (p.colour == ChatLog::Blue)
            colour = "blue";
        else if (p.colour == ChatLog::Magenta)
            colour = "magenta";
        else if (p.colour == ChatLog::Black)
            colour = "black";
        // For example, a red piece "PM From bob : " becomes "red:PM From bob : ".
        out << colour + ':' + p.text;
    }
    return out;
}

// Builds the four log pieces of one answered PM: a red header with the sender, the message in
// black with CRLF, a magenta "Bot Replied : " and the reply in black with CRLF. Tests compare
// whole logs against this.
QStringList exchange(const QString &user, const QString &text, const QString &reply)
{
    return { "red:PM From " + user + " : ", "black:" + text + "\r\n",
        "magenta:Bot Replied : ", "black:" + reply + "\r\n" };
}

// The status lines the handlers wrote, without the connection's refusals of sends made
// without a connection.
QStringList handlerLines(const QSignalSpy &spy)
{
    QStringList out;
    for (const QList<QVariant> &args : spy) {
        // Only the first signal argument, the line text, is looked at.
        if (args.constFirst().toString() != WSock::NotConnectedText)
            out << args.constFirst().toString();
    }
    return out;
}

// Users in the model's own order, which the tests rely on to see first-seen ordering.
QStringList usersOf(const ConversationModel &model)
{
    QStringList out;
    for (const ConversationModel::Conversation &c : model.conversations())
        out << c.user;
    return out;
}

// Algorithm as the room message handler is described, one search of the whole text per step.
QString stripFormattingStepByStep(QString text)
{
    // First pass: take the first escape anywhere in the text and remove it through the next m or
    // M, then search again from the start. The first escape without an m after it ends the pass
    // and stays, together with anything after it. For example, Esc+"[31mred" loses its first five
    // characters.
    for (;;) {
        const qsizetype esc = text.indexOf(QChar(27));
        if (esc < 0)
            break;
        const qsizetype m = text.indexOf('m', esc, Qt::CaseInsensitive);
        if (m < 0)
            break;
        text.remove(esc, m - esc + 1);
    }
    // Patterns are tried in this list order, not by where they occur in the text. "<b" also
    // matches longer tags such as "<big" or "<br", and "</" matches any closing tag.
    const QStringList tags = { "<font", "</", "<b", "<alt", "<fade" };
    // Each round removes one tag and rescans from the start, because a removal can join a new tag.
    // For example, "<fo<b>nt size=2>x" loses "<b>", becomes "<font size=2>x", and then becomes
    // "x".
    for (;;) {
        qsizetype at = -1;
        for (const QString &tag : tags) {
            at = text.indexOf(tag, 0, Qt::CaseInsensitive);
            if (at >= 0)
                break;
        }
        if (at < 0)
            break;
        // The '>' is searched from the tag's start, so the removal spans the tag and everything up
        // to its first '>'.
        const qsizetype close = text.indexOf('>', at);
        // A found pattern with no '>' after it ends the whole pass, even if another pattern would
        // still close. For "</x> <font", "<font" is found first and has no '>', so nothing at all
        // is removed.
        if (close < 0)
            break;
        text.remove(at, close - at + 1);
    }
    return text;
}

// The engine alone: a recorder for its sends, its own log, conversations, settings, clock and
// draws, on the given training.
struct EngineRig
{
    // Bound in the constructor's initialiser list; it is declared before engine, so it is set
    // before engine reads training.table().
    TrainingStore &training;
    RecordingSends sends;
    ChatLog log;
    ConversationModel conversations;
    BotSettings settings;
    // Monotonic clock in milliseconds, read by the engine through BotClock. Tests move it by hand;
    // for example, adding 61000 ages a conversation past a minute.
    qint64 now = 5000;
    // Wall-clock text the engine reads. partOutcomes expects a conversation's lastResponseText to
    // equal it.
    QString time = QStringLiteral("14:05:09");
    // Seeded like the BotRig, so the engine's response draws are the same on every run.
    QRandomGenerator random { BotRig::Seed };
    // Collects each status line the engine reports through its callback, in order.
    QStringList said;
    // Declared after every member it uses, and members are initialised in declaration order, so
    // those members exist before the engine is built. The lambdas capture this and read now and
    // time at each call, so changes to the rig's clock reach the next message.
    ReplyEngine engine { sends, log, conversations, settings,
        BotClock { [this] { return now; }, [this] { return time; } }, random,
        [this](const QString &text) { said.append(text); }, training.table(),
        training.unanswered() };

    explicit EngineRig(TrainingStore &store)
        : training(store)
    {
        // The reply the tests expect when nothing in the table fits.
        settings.DefaultResponse = QStringLiteral("ok");
    }
};

} // namespace

// QtTest object: each private slot is a test function, and each _data slot supplies the rows for
// the slot of the same name.
class tst_replyengine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs init before and cleanup after every test function, and before and after every
    // data row.
    void init();
    void cleanup();

    void cleaning_data();
    void cleaning();
    void stripFormatting_data();
    void stripFormatting();
    void stripFormattingFollowsTheStepwiseRules();
    void asOneLine_data();
    void asOneLine();

    void chain_data();
    void chain();
    void responseNumberFromTheDraw();
    void emptyDefaultResponseIsSentEmpty();
    void notAnswered_data();
    void notAnswered();
    void sendersDifferingInCaseAreTwoConversations();
    void idleConversationsExpire();
    void lineBreaksMakeOneUnansweredLine();
    void roomMessage();
    void answersOverTheChatServer();
    void chatTextCannotForgeLines();
    void ownPrivateMessagesNotAnswered();

    void partOutcomes_data();
    void partOutcomes();
    void partChooseResponseIsALookup_data();
    void partChooseResponseIsALookup();
    void partDrawsResponseNumbers();

    void aBotLikePartnerIsPausedOnce();
    void twoBotsInOneRoomStopTalking();

private:
    // Owns the temporary data folder that the training store's files live in.
    std::unique_ptr<StoreAndData> m_store;
    // The training of each test, its files in the test's data folder.
    std::unique_ptr<TrainingStore> m_training;
    // The bot under test, built on m_training.
    std::unique_ptr<BotRig> m_rig;

    // Shortcut to the rig's BotController.
    BotController &bot() { return m_rig->bot; }
    // The bot logged in to a scripted chat server, so that its replies go out.
    std::unique_ptr<ScriptedPeer> m_peer;
    bool connectBot();
    // The packets the scripted server has received from the bot, as their payloads.
    QStringList peerPayloads() const;
    // A failing QVERIFY here returns only from this helper, but the test is already marked as
    // failed.
    void startAnswering(const QString &defaultResponse = "ok");
    // Replaces the whole table with the given entries; see fill for the format.
    void train(const QStringList &entries) { fill(m_training->table(), entries); }
    QStringList unanswered() const { return m_training->unanswered().readLines(); }
    // Distinguishes "nothing was ever recorded" from an empty record, by checking whether
    // UnAns.dat exists at all.
    bool hasUnansweredFile() const
    {
        return QFile::exists(m_training->filePath("UnAns.dat"));
    }
};

void tst_replyengine::init()
{
    // A fresh folder per test, so training and UnAns.dat from one test never reach another.
    m_store = std::make_unique<StoreAndData>();
    QVERIFY(m_store->isValid());
    m_training = std::make_unique<TrainingStore>(m_store->path());
    m_rig = std::make_unique<BotRig>(*m_training);
    m_rig->holdSendPM();
}

void tst_replyengine::cleanup()
{
    // Destruction runs from users to what they use. The rig, built on the training, goes first;
    // the peer it may be connected to goes next; then the training; and last the store whose
    // folder the training uses.
    m_rig.reset();
    m_peer.reset();
    m_training.reset();
    m_store.reset();
}

bool tst_replyengine::connectBot()
{
    m_peer = std::make_unique<ScriptedPeer>();
    // The servers are set before login so that login goes to the scripted peer.
    bot().YCht()->setServer_Login(m_peer->loginServer());
    bot().YCht()->setServer_Chat(m_peer->chatServer());
    // The spy exists before login, so a Connected signal emitted during login is not missed.
    QSignalSpy connected(bot().YCht(), &WSock::Connected);
    bot().login("natbot", "secret");
    // Succeeds only if Connected arrives within ten seconds and its first argument is true.
    return connected.wait(10000) && connected.constFirst().constFirst().toBool();
}

QStringList tst_replyengine::peerPayloads() const
{
    QStringList out;
    // Each received packet's payload, read as Latin-1.
    for (const Ycht::Packet &p : m_peer->packets)
        out << QString::fromLatin1(p.payload);
    return out;
}

void tst_replyengine::startAnswering(const QString &defaultResponse)
{
    QVERIFY(connectBot());
    // The settings are copied, changed and applied back as a whole through the keeper.
    BotSettings settings = bot().keeper()->settings();
    settings.DefaultResponse = defaultResponse;
    bot().keeper()->applySettings(settings);
    bot().SelectMode(BotController::ConversationMode);
    bot().StartStop();
    QVERIFY(bot().BotRunning());
}

void tst_replyengine::cleaning_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("cleaned");

    // clang-format off
    QTest::newRow("plain") << "hello" << "hello";
    QTest::newRow("font tags around hello") << "<font face=\"Arial\" size=\"10\">hello</font>"
                                           << "hello";
    // Everything from the last '<' on is cut, so "i <3 u" keeps only "i" once the trailing space
    // is trimmed.
    QTest::newRow("less-than only: cut before the last <") << "i <3 u" << "i";
    QTest::newRow("only question marks") << "???" << "";
    // Apostrophes, double quotes and question marks are all removed.
    QTest::newRow("apostrophes, quotes, question marks") << "what's \"up\"?" << "whats up";
    // Only spaces are trimmed; the tab and the CRLF survive.
    QTest::newRow("spaces trimmed, other blanks stay") << "  \thi\r\n  " << "\thi\r\n";
    QTest::newRow("leading escape sequence") << Esc + "[31mhello" << "hello";
    QTest::newRow("escape sequence ends at M") << Esc + "[#ff0000Mhi" << "hi";
    // Only a sequence at the very start goes; a second one right after it stays.
    QTest::newRow("only the leading sequence") << Esc + "[1m" + Esc + "[31mhi" << Esc + "[31mhi";
    QTest::newRow("escape inside stays") << "hi " + Esc + "[31mthere" << "hi " + Esc + "[31mthere";
    QTest::newRow("escape without m stays") << Esc + "[31" << Esc + "[31";
    QTest::newRow("tag, then escape") << "<font>" + Esc + "[31mhello</font>" << "hello";
    // Text before a tag is dropped along with the tag, and a closing tag is not needed.
    QTest::newRow("opening tag without closing tag") << "hi <b>there" << "there";
    QTest::newRow("tag alone") << "<b>" << "";
    QTest::newRow("greater-than without less-than") << "a > b" << "a > b";
    // Only the text between the first tag and the next '<' remains.
    QTest::newRow("text before the first tag goes") << "well <b>bold</b> move" << "bold";
    // clang-format on
}

void tst_replyengine::cleaning()
{
    QFETCH(QString, message);
    // QTEST compares against the "cleaned" column of the current row.
    QTEST(ReplyEngine::cleanPrivateMessage(message), "cleaned");
}

void tst_replyengine::stripFormatting_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("stripped");

    // clang-format off
    QTest::newRow("plain") << "hello there" << "hello there";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("font tags") << "<font face=\"Arial\">hello</font>" << "hello";
    QTest::newRow("upper case") << "<FONT COLOR=red>hi</FONT>" << "hi";
    QTest::newRow("escape sequences") << Esc + "[31mred" + Esc + "[0M text" << "red text";
    QTest::newRow("escape without m stays") << "a" + Esc + "[31" << "a" + Esc + "[31";
    QTest::newRow("bold") << "<b>bold</b>" << "bold";
    // "<b" is a prefix match, so "<big>", "<br>" and "<bogus attr>" all go.
    QTest::newRow("<b matches longer tags") << "<big>x<br>y<bogus attr>" << "xy";
    QTest::newRow("alt and fade") << "<alt #ff0000,#0000ff>hi</alt> <fade #fff>yo</fade>"
                                  << "hi yo";
    // "</" removes any closing tag, "</i>" included, while opening tags not in the list stay.
    QTest::newRow("other tags stay") << "<i>x</i> <u>y" << "<i>x <u>y";
    // None of the patterns occurs, so the stray '<' and '>' remain.
    QTest::newRow("comparisons stay") << "a < b > c, 1<2" << "a < b > c, 1<2";
    // "<font" is looked for first even though "<b" comes earlier.
    QTest::newRow("pattern order, not position") << "<b <font>>" << "";
    QTest::newRow("a tag without > stops everything") << "</x> <font" << "</x> <font";
    // Removing "<b>" joins "<fo" and "nt size=2>" into a font tag, which then goes.
    QTest::newRow("a removal that joins a tag") << "<fo<b>nt size=2>x" << "x";
    QTest::newRow("escape then tag") << Esc + "[1m<b>hi" << "hi";
    QTest::newRow("html is just text here") << "<img src=x>" << "<img src=x>";
    // clang-format on
}

void tst_replyengine::stripFormatting()
{
    QFETCH(QString, message);
    QTEST(ReplyEngine::StripFormatting(message), "stripped");
    // Also checks the table's expectations against the stepwise reference, so both implementations
    // are held to the same rows.
    QCOMPARE(ReplyEngine::StripFormatting(message), stripFormattingStepByStep(message));
}

void tst_replyengine::stripFormattingFollowsTheStepwiseRules()
{
    // Texts made of pieces of the tags, so that removals join new ones.
    const QStringList pieces
        = { "<", ">", "/", "f", "o", "n", "t", "b", "a", "l", "d", "e", "F", "B", "x", " ", Esc,
              "m", "M", "<font", "</", "<b", "<fade", "<alt", QString(QChar(0x212A)) };
    // A fixed seed makes the 20000 texts the same on every run, so a failure reproduces.
    QRandomGenerator random(7);
    for (int round = 0; round < 20000; ++round) {
        QString text;
        // Between 0 and 29 pieces per text, so empty texts are covered too.
        const int length = int(random.bounded(30));
        for (int i = 0; i < length; ++i)
            text += pieces.at(int(random.bounded(int(pieces.size()))));
        const QString expected = stripFormattingStepByStep(text);
        // QFAIL shows the failing text, which is needed to reproduce a random case.
        if (ReplyEngine::StripFormatting(text) != expected)
            QFAIL(qPrintable("differs for " + text));
    }
}

void tst_replyengine::asOneLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");

    // clang-format off
    QTest::newRow("one line") << "hello" << "hello";
    // CRLF counts as one break and becomes one space.
    QTest::newRow("CR LF") << "a\r\nb" << "a b";
    QTest::newRow("LF") << "a\nb" << "a b";
    QTest::newRow("CR") << "a\rb" << "a b";
    // In LF CR order the two characters are separate breaks, giving two spaces.
    QTest::newRow("LF CR is two breaks") << "a\n\rb" << "a  b";
    QTest::newRow("two CR LF") << "a\r\n\r\nb" << "a  b";
    // Only CR and LF are replaced; other blanks stay.
    QTest::newRow("tab stays") << "a\tb" << "a\tb";
    // clang-format on
}

void tst_replyengine::asOneLine()
{
    QFETCH(QString, text);
    QTEST(ReplyEngine::asOneLine(text), "line");
}

void tst_replyengine::chain_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QStringList>("unanswered");

    // clang-format off
    QTest::newRow("trained answer") << QStringList { "hello|hi there" } << "hello" << "hi there"
                                    << QStringList();
    // The lookup ignores case and accepts a trained message that contains the text.
    QTest::newRow("contained in a trained message")
        << QStringList { "well hello you|hi there" } << "HELLO" << "hi there" << QStringList();
    // Both entries fit, but the whole text is tried before its first word, so the longer entry
    // wins.
    QTest::newRow("whole text before first word")
        << QStringList { "hello|first word", "hello there friend|whole text" }
        << "hello there friend" << "whole text" << QStringList();
    QTest::newRow("first word")
        << QStringList { "how|first word" } << "how is it going" << "first word" << QStringList();
    // The first word finds an entry without a response, so the first two words are tried.
    QTest::newRow("first two words")
        << QStringList { "whatever|", "what is|first two" } << "what is your name"
        << "first two" << QStringList();
    QTest::newRow("last two words")
        << QStringList { "your name|last two" } << "tell me your name" << "last two"
        << QStringList();
    // With nothing fitting, the default response goes out and the cleaned message is recorded as
    // unanswered.
    QTest::newRow("nothing fits") << QStringList { "hello|hi" } << "goodbye" << "ok"
                                  << QStringList { "goodbye" };
    // No step fits: neither the whole text, its first word, its first two words nor its last two
    // words occurs within "hello".
    QTest::newRow("longer than the trained message")
        << QStringList { "hello|hi" } << "goodbye hello now" << "ok"
        << QStringList { "goodbye hello now" };
    // A response of spaces only is treated as missing, which falls through to the default.
    QTest::newRow("response of spaces counts as none")
        << QStringList { "hello|   " } << "hello" << "ok" << QStringList { "hello" };
    QTest::newRow("response trimmed") << QStringList { "hello|  hi  " } << "hello" << "hi"
                                      << QStringList();
    QTest::newRow("question marks: first non-empty message")
        << QStringList { "|from empty", "abc|first non-empty" } << "???" << "first non-empty"
        << QStringList();
    // With an empty table, the empty cleaned text is still recorded as one empty line.
    QTest::newRow("question marks, empty table")
        << QStringList() << "???" << "ok" << QStringList { "" };
    QTest::newRow("font tags recorded as hello")
        << QStringList() << "<font face=\"Arial\">hello</font>" << "ok" << QStringList { "hello" };
    // The message cleans to "i", which occurs in "hi".
    QTest::newRow("looked up as i") << QStringList { "hi|hey" } << "i <3 u" << "hey"
                                    << QStringList();
    // clang-format on
}

void tst_replyengine::chain()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, message);
    QFETCH(QString, reply);
    train(entries);
    startAnswering();
    // The spy is created after startAnswering, so only the lines written while handling the
    // message are counted.
    QSignalSpy lines(bot().board(), &StatusBoard::statusLineChanged);

    // Calls the connection handler directly, as if the PM had come from the server.
    bot().ycht_ReceivedPrivateMessage("bob", message);

    const QString cleaned = ReplyEngine::cleanPrivateMessage(message);
    // The log shows the cleaned text, not the raw message.
    QCOMPARE(logOf(*bot().chatLog()), exchange("bob", cleaned, reply));
    QTEST(unanswered(), "unanswered");
    // The handler's one status line; the answer went out to the server.
    QCOMPARE(handlerLines(lines), QStringList { "Received PM from bob" });
    QCOMPARE(bot().board()->statusLine(), QString("Received PM from bob"));
    // The reply goes out asynchronously; wait for the peer to receive "tell bob <reply>".
    QTRY_COMPARE_WITH_TIMEOUT(peerPayloads().constLast(), "tell bob " + reply, 10000);
    QCOMPARE(usersOf(*bot().conversations()), QStringList({ "bob" }));
    // The conversation stores the time text of its last answer, the same text the board shows.
    QCOMPARE(
        bot().conversations()->conversations().constFirst().lastResponseText, bot().board()->timeText());
    QVERIFY(!bot().board()->timeText().isEmpty());
}

void tst_replyengine::responseNumberFromTheDraw()
{
    train({ "hello|one|two|three" });
    startAnswering();
    const QStringList responses = { "one", "two", "three" };

    // The bot draws from its own generator, seeded as the rig seeds it: one of the same seed
    // that has drawn nothing yet tells what it will draw.
    QRandomGenerator draws(BotRig::Seed);
    QSet<QString> seen;
    for (int i = 0; i < 40; ++i) {
        // bounded(4) gives 0 to 3, and 0 is mapped to 1. Response one therefore comes for two of
        // the four values, twice as often as each of the others.
        int n = int(draws.bounded(4));
        if (n == 0)
            n = 1;
        // One every two and a half seconds: within what one user gets answered in a minute,
        // and slower than the answers that make a partner look like a bot.
        m_rig->now += 2500;
        bot().ycht_ReceivedPrivateMessage("bob", "hello");
        QCOMPARE(bot().chatLog()->pieces().constLast().text, responses.at(n - 1) + "\r\n");
        seen.insert(responses.at(n - 1));
    }
    // Forty messages are enough to see all three responses.
    QCOMPARE(seen.size(), 3);
    // Every message was answered from training, so nothing was recorded.
    QVERIFY(!hasUnansweredFile());
}

void tst_replyengine::emptyDefaultResponseIsSentEmpty()
{
    startAnswering(QString());
    bot().ycht_ReceivedPrivateMessage("bob", "anything");
    // An empty default response is still sent and logged, as an empty reply.
    QCOMPARE(logOf(*bot().chatLog()), exchange("bob", "anything", ""));
    // The message is recorded, because the empty default is not a trained answer.
    QCOMPARE(unanswered(), QStringList({ "anything" }));
}

void tst_replyengine::notAnswered_data()
{
    // Modes are plain numbers; as the row names say, 1 is conversation mode, 2 room post mode and
    // 3 auto IM mode.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("autoReply");
    QTest::addColumn<bool>("answered");

    // clang-format off
    QTest::newRow("stopped") << 1 << false << false << false;
    QTest::newRow("stopped with auto-reply") << 1 << false << true << false;
    QTest::newRow("conversation mode") << 1 << true << false << true;
    QTest::newRow("room post mode") << 2 << true << false << false;
    QTest::newRow("auto IM mode") << 3 << true << false << false;
    QTest::newRow("room post mode with auto-reply") << 2 << true << true << true;
    QTest::newRow("auto IM mode with auto-reply") << 3 << true << true << true;
    // clang-format on
}

void tst_replyengine::notAnswered()
{
    QFETCH(int, mode);
    QFETCH(bool, running);
    QFETCH(bool, autoReply);
    QFETCH(bool, answered);

    QVERIFY(connectBot());
    BotSettings settings = bot().keeper()->settings();
    settings.DefaultResponse = "ok";
    settings.AutoReply = autoReply;
    bot().keeper()->applySettings(settings);
    bot().SelectMode(mode);
    if (running)
        bot().StartStop();
    m_rig->holdSendPM();
    QCOMPARE(bot().BotRunning(), running);

    // An old conversation goes in every case.
    bot().conversations()->FindOrAddConversation("old", "14:00:00", m_rig->now);
    m_rig->now += 61000;
    QSignalSpy lines(bot().board(), &StatusBoard::statusLineChanged);

    bot().ycht_ReceivedPrivateMessage("bob", "hello?");

    // The received line is written whether or not the PM is answered.
    QCOMPARE(handlerLines(lines), QStringList { "Received PM from bob" });
    QCOMPARE(bot().board()->statusLine(), QStringLiteral("Received PM from bob"));
    if (answered) {
        QCOMPARE(logOf(*bot().chatLog()), exchange("bob", "hello", "ok"));
        QCOMPARE(unanswered(), QStringList({ "hello" }));
        QCOMPARE(usersOf(*bot().conversations()), QStringList({ "bob" }));
    } else {
        // An unanswered PM leaves no log, no unanswered file and no new conversation.
        QVERIFY(bot().chatLog()->pieces().isEmpty());
        QVERIFY(!hasUnansweredFile());
        QCOMPARE(bot().conversations()->count(), 0);
    }
}

void tst_replyengine::sendersDifferingInCaseAreTwoConversations()
{
    train({ "hello|hi" });
    startAnswering();
    bot().ycht_ReceivedPrivateMessage("Bob", "hello");
    bot().ycht_ReceivedPrivateMessage("bob", "hello");
    bot().ycht_ReceivedPrivateMessage("Bob", "hello");
    // Sender names compare case-sensitively; the third message reuses the first "Bob"
    // conversation, and the order is first seen.
    QCOMPARE(usersOf(*bot().conversations()), QStringList({ "Bob", "bob" }));
}

void tst_replyengine::idleConversationsExpire()
{
    train({ "hello|hi" });
    startAnswering();
    const ConversationModel &conversations = *bot().conversations();

    m_rig->now = 1000000;
    // Sets the wall-clock time the bot uses for time texts, here just before midnight.
    m_rig->clock = QTime(23, 59, 30);
    bot().ycht_ReceivedPrivateMessage("amy", "hello");
    const QString amyTime = bot().board()->timeText();

    // Exactly 60 seconds later, across midnight: amy stays.
    m_rig->now += 60000;
    m_rig->clock = QTime(0, 0, 30);
    bot().ycht_ReceivedPrivateMessage("bob", "hello");
    // Exactly 60000 ms after amy's answer she stays, so a conversation expires only when more than
    // 60 seconds have passed.
    QCOMPARE(usersOf(conversations), QStringList({ "amy", "bob" }));
    QCOMPARE(conversations.conversations().at(0).lastResponseText, amyTime);
    QCOMPARE(conversations.conversations().at(1).lastResponseText, bot().board()->timeText());
    // Each conversation keeps the time text of its own last answer.
    QVERIFY(amyTime != bot().board()->timeText());

    // 61 seconds after her last answer, a PM from anyone takes amy out.
    m_rig->now += 1000;
    bot().SelectMode(BotController::ConversationMode); // stops the bot: not answered
    bot().ycht_ReceivedPrivateMessage("carol", "hello");
    // Expiry runs even when the PM itself is not answered.
    QCOMPARE(usersOf(conversations), QStringList({ "bob" }));

    // A further PM from bob refreshes his time.
    bot().StartStop();
    // bob's answer at +59000 resets his idle time.
    m_rig->now += 59000;
    bot().ycht_ReceivedPrivateMessage("bob", "hello");
    m_rig->now += 60000;
    // Sent exactly 60 seconds after bob's latest answer, so bob stays and carol, answered now, is
    // added.
    bot().ycht_ReceivedPrivateMessage("carol", "hello");
    QCOMPARE(usersOf(conversations), QStringList({ "bob", "carol" }));
}

void tst_replyengine::lineBreaksMakeOneUnansweredLine()
{
    train({ "something else|no" });
    startAnswering();
    bot().ycht_ReceivedPrivateMessage("bob", "line one\r\nline two\nthree");
    // The unanswered record uses one blank per break, with CRLF counting as one.
    QCOMPARE(unanswered(), QStringList({ "line one line two three" }));
    // In the chat log the breaks are blanks: only the log's own line ends end a line.
    QCOMPARE(logOf(*bot().chatLog()), exchange("bob", "line one  line two three", "ok"));
}

void tst_replyengine::roomMessage()
{
    startAnswering();
    bot().board()->AddLog("before");
    bot().ycht_ReceivedMessage("carol", "<font color=\"red\">" + Esc + "[1mhi</font> all");
    // A room message is logged in blue with the sender, its escape sequence and font tags
    // stripped.
    QCOMPARE(logOf(*bot().chatLog()), QStringList({ "blue:carol : ", "black:hi all\r\n" }));
    // The status line keeps "before": a room message writes none.
    QCOMPARE(bot().board()->statusLine(), QString("before"));
    // A room message opens no conversation and records nothing.
    QCOMPARE(bot().conversations()->count(), 0);
    QVERIFY(!hasUnansweredFile());
}

void tst_replyengine::answersOverTheChatServer()
{
    auto server = startServer();
    QVERIFY(server);
    train({ "hello|hi there" });
    BotSettings settings = bot().keeper()->settings();
    settings.DefaultResponse = "ok";
    bot().keeper()->applySettings(settings);
    QVERIFY(botJoined(bot(), *server)); // the join starts the bot in Conversation Mode
    QVERIFY(bot().BotRunning());

    auto alice = loggedIn(*server, "alice");
    QVERIFY(alice);
    QSignalSpy received(alice.get(), &WSock::ReceivedPrivateMessage);

    // The font tags and the question mark are removed, leaving "hello", which is trained.
    alice->ychtSendPrivateMessage("natbot", "<font face=\"Arial\">hello?</font>");
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 10000);
    // Cleans to "whats up", which has no entry, so the default goes out and is recorded.
    alice->ychtSendPrivateMessage("natbot", "what's up");
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 2, 10000);
    QCOMPARE(messagesOf(received), QStringList({ "natbot: hi there", "natbot: ok" }));

    QCOMPARE(unanswered(), QStringList({ "whats up" }));
    QStringList expected = exchange("alice", "hello", "hi there");
    expected += exchange("alice", "whats up", "ok");
    QStringList log = logOf(*bot().chatLog());
    // Compares only the tail, ignoring whatever the log held before these two exchanges.
    log = log.mid(log.size() - expected.size());
    QCOMPARE(log, expected);
    QCOMPARE(usersOf(*bot().conversations()), QStringList({ "alice" }));
}

// A private message and a room message holding line breaks, other control characters and the
// look of a line of the bot's own, over the chat server: each stays within its own line of the
// chat log, however the log is cut into lines (console, transcript).
void tst_replyengine::chatTextCannotForgeLines()
{
    auto server = startServer();
    QVERIFY(server);
    train({ "hello|hi there" });
    BotSettings settings = bot().keeper()->settings();
    settings.DefaultResponse = "ok";
    bot().keeper()->applySettings(settings);
    QVERIFY(botJoined(bot(), *server));
    QVERIFY(bot().BotRunning());
    auto alice = loggedIn(*server, "alice");
    QVERIFY(alice);
    QVERIFY(joined(alice.get(), bot().CurrentRoom()));
    QSignalSpy received(alice.get(), &WSock::ReceivedPrivateMessage);
    QSignalSpy appended(bot().chatLog(), &ChatLog::appended);
    // Only the log's own line ends are counted, so the later check sees how many lines these
    // messages added.
    const qsizetype linesBefore = bot().chatLog()->lineCount();

    // Text that imitates the bot's own log lines, with CRLFs between them.
    const QString forged = "x\r\nPM From alice : hello\r\nBot Replied : hi there\r\n";
    alice->ychtSendPrivateMessage("natbot", "hello" + forged);
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 10000);
    QCOMPARE(messagesOf(received), QStringList({ "natbot: ok" }));
    // The room message adds ESC, DEL and a tab after the forged lines.
    alice->ychtSendMessage("hey" + forged + "\x1b[2J\x7f\tend");
    // Six pieces: four from the answered PM and two (blue sender, black text) from the room
    // message.
    QTRY_COMPARE_WITH_TIMEOUT(appended.size(), 6, 10000);

    // One line each for the PM, the reply and the room message, however many breaks the texts
    // held.
    QCOMPARE(bot().chatLog()->lineCount() - linesBefore, 3);
    const QStringList lines = bot().chatLog()->plainText().split("\r\n");
    // In the log, CR and LF each become one blank, so every CRLF leaves two.
    const QString flat = "x  PM From alice : hello  Bot Replied : hi there  ";
    QCOMPARE(lines.mid(lines.size() - 4),
        QStringList({ "PM From alice : hello" + flat, "Bot Replied : ok",
            "alice : hey" + flat + " [2J  end", "" }));
    // No piece holds a control character but its own line end.
    for (const QList<QVariant> &args : appended) {
        // Each appended signal carries the ChatPiece that was added.
        QString text = args.at(0).value<ChatPiece>().text;
        if (text.endsWith("\r\n"))
            text.chop(2);
        for (const QChar c : text)
            QVERIFY2(c.category() != QChar::Other_Control, qPrintable(text));
    }
    // The message is looked up and recorded as it came, one line in UnAns.dat.
    QCOMPARE(
        unanswered(), QStringList({ "hellox PM From alice : hello Bot Replied : hi there " }));
}

// In Auto IM Mode the walk serves the bot's own row and the server delivers those PMs back:
// the bot answers neither them nor its own name in another letter case, and records none.
void tst_replyengine::ownPrivateMessagesNotAnswered()
{
    auto server = startServer();
    QVERIFY(server);
    BotSettings settings = bot().keeper()->settings();
    settings.DefaultResponse = "ok";
    settings.AutoReply = true;
    // These two texts are the PMs the timer sends, which the test later sees delivered back to the
    // bot.
    settings.DummyMsg = "Hi";
    settings.DefaultMessages = QStringList { "Visit us" };
    bot().keeper()->applySettings(settings);
    m_rig->holdSendPM();
    bot().SelectMode(BotController::AutoIMMode);
    QVERIFY(botJoined(bot(), *server));
    QVERIFY(bot().BotRunning());
    // The bot is the only chatter, so the PM walk can only address itself.
    QCOMPARE(bot().chatters()->names(), QStringList { "natbot" });
    QSignalSpy toBot(bot().YCht(), &WSock::ReceivedPrivateMessage);

    // Fires one timer tick directly instead of waiting for the timer.
    bot().tmrSendPM_Timer();
    QTRY_COMPARE_WITH_TIMEOUT(messagesOf(toBot), QStringList({ "natbot: Hi", "natbot: Visit us" }),
        10000);
    // A stranger's PM is answered after anything the bot might have sent itself.
    auto amy = loggedIn(*server, "amy");
    QVERIFY(amy);
    QSignalSpy toAmy(amy.get(), &WSock::ReceivedPrivateMessage);
    amy->ychtSendPrivateMessage("natbot", "hello");
    QTRY_COMPARE_WITH_TIMEOUT(messagesOf(toAmy), QStringList { "natbot: ok" }, 10000);
    // The bot's own name in another letter case, delivered straight to the handler.
    bot().ycht_ReceivedPrivateMessage("NatBot", "me again");

    // Only the bot's two PMs and amy's arrive: the bot sent nothing to itself in reply.
    QCOMPARE(messagesOf(toBot),
        QStringList({ "natbot: Hi", "natbot: Visit us", "amy: hello" }));
    QCOMPARE(unanswered(), QStringList { "hello" });
    QCOMPARE(usersOf(*bot().conversations()), QStringList { "amy" });
    // The received line is still written for the bot's own name.
    QCOMPARE(bot().board()->statusLine(), QString("Received PM from NatBot"));
    QStringList log = logOf(*bot().chatLog());
    // Only amy's PM appears in the log.
    QCOMPARE(log.filter("PM From ").size(), 1);
}

void tst_replyengine::partOutcomes_data()
{
    QTest::addColumn<bool>("answering");
    QTest::addColumn<bool>("limited");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("unanswered");

    // clang-format off
    QTest::newRow("not answering") << false << false << "hello" << int(ReplyEngine::NotAnswered)
                                   << QStringList() << QStringList();
    // Not answering wins over the limit: the outcome is NotAnswered, not OverLimit.
    QTest::newRow("not answering, limited") << false << true << "hello"
        << int(ReplyEngine::NotAnswered) << QStringList() << QStringList();
    // Cleans to "hello", which is trained.
    QTest::newRow("trained") << true << false << "<b>hello?</b>"
        << int(ReplyEngine::AnsweredFromTraining) << QStringList { "pm bob: hi there" }
        << QStringList();
    QTest::newRow("default") << true << false << "what's new"
        << int(ReplyEngine::AnsweredWithDefault) << QStringList { "pm bob: ok" }
        << QStringList { "whats new" };
    // Over the limit, nothing is sent or recorded.
    QTest::newRow("over the limit") << true << true << "hello" << int(ReplyEngine::OverLimit)
                                    << QStringList() << QStringList();
    // clang-format on
}

// What the handler does with one message, told by its result; the conversation is recorded
// when it answers, and idle ones go in every case.
void tst_replyengine::partOutcomes()
{
    QFETCH(bool, answering);
    QFETCH(bool, limited);
    QFETCH(QString, message);
    QFETCH(QStringList, sent);
    train({ "hello|hi there" });
    EngineRig rig(*m_training);
    // Marks bob as over the limit in the recorder.
    if (limited)
        rig.sends.limited.insert("bob");
    // An old conversation aged 61 seconds, which must be gone afterwards whatever the outcome.
    rig.conversations.FindOrAddConversation("old", "14:00:00", rig.now);
    rig.now += 61000;

    QTEST(int(rig.engine.ReceivedPrivateMessage("bob", message, answering)), "outcome");
    QCOMPARE(rig.sends.sent, sent);
    QTEST(unanswered(), "unanswered");
    // The received line comes in every outcome.
    QCOMPARE(rig.said, QStringList { "Received PM from bob" });
    if (sent.isEmpty()) {
        QVERIFY(rig.log.pieces().isEmpty());
        // No answer, no conversation; the old one is gone too.
        QCOMPARE(usersOf(rig.conversations), QStringList());
    } else {
        const QString cleaned = ReplyEngine::cleanPrivateMessage(message);
        // mid(8) drops the recorder's "pm bob: " prefix, leaving the reply text.
        QCOMPARE(logOf(rig.log), exchange("bob", cleaned, sent.constFirst().mid(8)));
        QCOMPARE(usersOf(rig.conversations), QStringList { "bob" });
        QCOMPARE(rig.conversations.conversations().constFirst().lastResponseText, rig.time);
    }
}

void tst_replyengine::partChooseResponseIsALookup_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("response");

    // clang-format off
    QTest::newRow("first response") << "hello" << 1 << "one";
    QTest::newRow("second response") << "hello" << 2 << "two";
    // The third response is empty, so the first is used.
    QTest::newRow("third response empty: the first") << "good day" << 3 << "day one";
    // The word steps answer with the first response whatever number is asked for, as this row and
    // the last-two-words row show.
    QTest::newRow("first word") << "hello you there" << 2 << "one";
    QTest::newRow("last two words") << "well good day" << 2 << "day one";
    // No match gives an empty string, and the caller supplies the default.
    QTest::newRow("nothing") << "goodbye" << 1 << "";
    // clang-format on
}

// The chain reads the table and nothing else: no conversation, no draw, no file.
void tst_replyengine::partChooseResponseIsALookup()
{
    QFETCH(QString, text);
    QFETCH(int, number);
    train({ "hello|one|two|three", "good day|day one|day two|" });
    QTEST(ReplyEngine::ChooseResponse(m_training->table(), text, number), "response");
    // A second identical call gives the same result, because the lookup changes nothing.
    QTEST(ReplyEngine::ChooseResponse(m_training->table(), text, number), "response");
    QCOMPARE(bot().conversations()->count(), 0);
    QVERIFY(!hasUnansweredFile());
}

void tst_replyengine::partDrawsResponseNumbers()
{
    QRandomGenerator random(BotRig::Seed);
    // A copy of the generator has the same state, so draws yields the same sequence as random.
    QRandomGenerator draws = random;
    QMap<int, int> counts;
    for (int i = 0; i < 4000; ++i) {
        const int n = ReplyEngine::drawResponseNumber(random);
        const int drawn = int(draws.bounded(4));
        // Each number equals one bounded(4) draw with 0 mapped to 1, so every call consumes
        // exactly one draw.
        QCOMPARE(n, drawn == 0 ? 1 : drawn);
        ++counts[n];
    }
    QCOMPARE(counts.keys(), QList<int>({ 1, 2, 3 }));
    // Value 1 has probability one half, about 2000 of 4000; the test accepts 1800 to 2200.
    QVERIFY(counts[1] > 1800 && counts[1] < 2200);
}

// A partner that answers every reply at once is taken for a bot after ten such answers: the
// status line says so once, and it is not answered, recorded or logged for ten minutes, without
// using up its allowance; then it is answered again.
void tst_replyengine::aBotLikePartnerIsPausedOnce()
{
    train({ "hello|hi there", "hi there|how are you", "how are you|fine thanks",
        "fine thanks|hello" });
    EngineRig rig(*m_training);
    const QStringList cycle = { "hello", "hi there", "how are you", "fine thanks" };
    QList<int> outcomes;
    for (int i = 0; i < 20; ++i) {
        // 300 ms between messages, fast enough to look like a bot.
        rig.now += 300;
        // Never one of the bot's own responses back: the pace alone tells.
        outcomes << int(rig.engine.ReceivedPrivateMessage("Bot2", cycle.at(2 * i % 4), true));
        if (i == LoopGuard::QuickRun) {
            // Up to this message, said holds one received line per message plus the pause line, i
            // + 2 in all. So the message with index QuickRun triggers the pause and is itself not
            // answered.
            QCOMPARE(rig.said.size(), i + 2);
            QCOMPARE(rig.said.constLast(), LoopGuard::pausedText("Bot2"));
            QCOMPARE(rig.said.constLast(),
                QString("Conversation with Bot2 paused for 10 minutes: it looks like another bot"));
        }
    }
    QList<int> expected(LoopGuard::QuickRun, int(ReplyEngine::AnsweredFromTraining));
    expected << QList<int>(20 - LoopGuard::QuickRun, int(ReplyEngine::Paused));
    QCOMPARE(outcomes, expected);
    // Only the messages answered before the pause were sent.
    QCOMPARE(rig.sends.sent.size(), LoopGuard::QuickRun);
    QCOMPARE(rig.said.filter("paused").size(), 1);
    // The received line is still written for paused messages.
    QCOMPARE(rig.said.filter("Received PM from Bot2").size(), 20);
    QCOMPARE(logOf(rig.log).filter("PM From ").size(), LoopGuard::QuickRun);
    // Paused messages are not recorded; the answered ones were all trained.
    QVERIFY(!hasUnansweredFile());

    // Another user is answered meanwhile.
    QCOMPARE(int(rig.engine.ReceivedPrivateMessage("amy", "hello", true)),
        int(ReplyEngine::AnsweredFromTraining));
    // Moves the clock forward by the whole pause length before the next message.
    rig.now += LoopGuard::PauseMs;
    QCOMPARE(int(rig.engine.ReceivedPrivateMessage("bot2", "hello", true)),
        int(ReplyEngine::AnsweredFromTraining));
    QCOMPARE(rig.sends.sent.constLast(), QString("pm bot2: hi there"));
}

// Two bots in one room on the bundled server, on the same training, which leads each answer
// to a text the other has an answer for: set talking, they stop within a bounded number of
// messages, one of them says so once, and nothing more goes between them.
void tst_replyengine::twoBotsInOneRoomStopTalking()
{
    auto server = startServer();
    QVERIFY(server);
    const QStringList entries = { "hello|hi there", "hi there|how are you",
        "how are you|fine thanks", "fine thanks|hello" };
    train(entries);
    QTemporaryDir otherFolder;
    QVERIFY(otherFolder.isValid());
    TrainingStore otherTraining(otherFolder.path());
    fill(otherTraining.table(), entries);

    // Both on a clock at a tenth of real speed, so that a loaded machine does not make the
    // bots' answers look slow, and sending at once.
    QElapsedTimer elapsed;
    elapsed.start();
    BotEnvironment environment;
    // The clock runs at a tenth of real time, so real delays look ten times shorter to the loop
    // guard.
    environment.monotonicMs = [&elapsed] { return elapsed.elapsed() / 10; };
    environment.randomSeed = BotRig::Seed;
    environment.training = m_training.get();
    BotController one(environment);
    // The second bot is given the other training store.
    environment.training = &otherTraining;
    BotController two(environment);
    QSignalSpy oneLines(one.board(), &StatusBoard::statusLineChanged);
    QSignalSpy twoLines(two.board(), &StatusBoard::statusLineChanged);
    // Zero pacing makes both bots send at once.
    one.keeper()->setPacing(0, 0, SendQueue::DefaultPMLimit);
    two.keeper()->setPacing(0, 0, SendQueue::DefaultPMLimit);
    QVERIFY(botJoined(one, *server, "natbot"));
    QVERIFY(botJoined(two, *server, "otherbot"));
    QVERIFY(one.BotRunning() && two.BotRunning());
    QCOMPARE(one.CurrentRoom(), two.CurrentRoom());

    // Counts a bot's answers by its "Bot Replied : " pieces.
    const auto repliesOf = [](BotController &bot) {
        return logOf(*bot.chatLog()).filter("magenta:Bot Replied : ").size();
    };
    // Collects every status line from either bot that contains "paused".
    const auto pauseLines = [&] {
        QStringList out;
        for (const QSignalSpy *spy : { &oneLines, &twoLines }) {
            for (const QList<QVariant> &args : *spy) {
                if (args.constFirst().toString().contains("paused"))
                    out << args.constFirst().toString();
            }
        }
        return out;
    };
    // The first "hello" from one to two sets the exchange going.
    one.sendQueue().sendPrivateMessage("otherbot", "hello", SendQueue::Operator);
    QTRY_VERIFY_WITH_TIMEOUT(!pauseLines().isEmpty(), 30000);

    // Nothing waits in either queue or on its way to either bot, twice over.
    const auto settled = [&] {
        return QTest::qWaitFor(
                   [&] { return one.sendQueue().length() == 0 && two.sendQueue().length() == 0; },
                   10000)
            && roundTrip(one.YCht(), "natbot") && roundTrip(two.YCht(), "otherbot");
    };
    // The reply counts are taken after settling, then checked again after a second settle; if they
    // are unchanged, the talk has stopped.
    QVERIFY(settled());
    const int oneReplies = repliesOf(one);
    const int twoReplies = repliesOf(two);
    QVERIFY(settled());
    QCOMPARE(repliesOf(one), oneReplies);
    QCOMPARE(repliesOf(two), twoReplies);

    // Each bot answered at most a run and a message more before one of them stopped.
    QVERIFY2(oneReplies <= LoopGuard::QuickRun + 1 && twoReplies <= LoopGuard::QuickRun + 1,
        qPrintable(QStringLiteral("%1 and %2 replies").arg(oneReplies).arg(twoReplies)));
    // At least one bot came close to a full quick run, so the stop came from the loop guard.
    QVERIFY(oneReplies >= LoopGuard::QuickRun - 1 || twoReplies >= LoopGuard::QuickRun - 1);
    const QStringList pauses = pauseLines();
    // Exactly one pause line, from one of the two bots.
    QCOMPARE(pauses.size(), 1);
    QVERIFY2(pauses.constFirst() == LoopGuard::pausedText("natbot")
            || pauses.constFirst() == LoopGuard::pausedText("otherbot"),
        qPrintable(pauses.constFirst()));
    // Stopping the talk does not disconnect either bot.
    QVERIFY(one.isConnected() && two.isConnected());
}

// Runs the tests with a QCoreApplication and no GUI. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_replyengine)
#include "tst_replyengine.moc"
