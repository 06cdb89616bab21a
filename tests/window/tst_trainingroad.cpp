// The road of an unanswered private message to a trained answer: the bot answers a message it
// was never taught with its default response and records it; the operator gives it a response in
// the unanswered messages dialog and trains it; the bot answers the same message with the
// trained response at once, and again after a restart that loads the written training file.

#include "tests/bot/botrig.h"
#include "tests/support/dialogrig.h"

#include "controls/command.h"
#include "dialogs/frmUnAns.h"

#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTreeView>

namespace {

const QString BotName = QStringLiteral("natbot");
const QString Question = QStringLiteral("what is your name");
const QString Trained = QStringLiteral("I am natbot, and you?");
const QString Fallback = QStringLiteral("sorry, what?");

} // namespace

class tst_trainingroad : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void unansweredMessageTrainedAndAnsweredAfterARestart();

private:
    // Starts a bot as the program does, logs it in and waits for its join.
    std::unique_ptr<BotRig> startBot(const YchtServer &server);
    // Sends the question and waits for the answer.
    QString ask(WSock *client, QSignalSpy &received);
    // The operator answers the one listed message and trains it.
    void trainInDialog(const QString &response);
};

std::unique_ptr<BotRig> tst_trainingroad::startBot(const YchtServer &server)
{
    auto rig = std::make_unique<BotRig>();
    rig->bot.startUp();
    if (!botJoined(rig->bot, server, BotName))
        return nullptr;
    return rig;
}

QString tst_trainingroad::ask(WSock *client, QSignalSpy &received)
{
    const qsizetype before = received.size();
    client->ychtSendPrivateMessage(BotName, Question);
    if (!QTest::qWaitFor([&] { return received.size() > before; }, 10000))
        return QStringLiteral("(no answer)");
    const QList<QVariant> &args = received.at(before);
    return args.at(0).toString() + QStringLiteral(": ") + args.at(1).toString();
}

void tst_trainingroad::trainInDialog(const QString &response)
{
    DialogRig<frmUnAns> rig(modDatabase::currentStore());
    rig.dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.dialog));
    auto *list = rig.child<QTreeView>("lstUnAns");
    QVERIFY(list);
    QCOMPARE(list->model()->rowCount(), 1);
    QCOMPARE(list->model()->index(0, 0).data().toString(), Question);

    clickOnRow(list, 0);
    QTest::keyClicks(rig.child<QLineEdit>("txtResponse1"), response);
    pressOn(rig.child<Command>("cmdSave"));
    QCOMPARE(list->model()->index(0, 1).data().toString(), response);
    pressOn(rig.child<Command>("cmdClose")); // Train
    QTRY_VERIFY(!rig.dialog);
}

void tst_trainingroad::unansweredMessageTrainedAndAnsweredAfterARestart()
{
    StoreAndData store;
    QVERIFY(store.isValid());
    storeBuiltIn({ { QStringLiteral("General/StartInAdv"), QStringLiteral("0") },
        { QStringLiteral("General/DefaultResponse"), Fallback } });
    modDatabase::clearTrainingTable();
    auto server = startServer();
    QVERIFY(server);

    auto rig = startBot(*server);
    QVERIFY(rig);
    QVERIFY(rig->bot.BotRunning());
    QCOMPARE(rig->bot.BotMode(), qint16(BotController::ConversationMode));

    auto alice = loggedIn(*server, QStringLiteral("alice"));
    QVERIFY(alice);
    QSignalSpy received(alice.get(), &WSock::ReceivedPrivateMessage);

    // Untaught: the default response, and the message recorded.
    QCOMPARE(ask(alice.get(), received), BotName + ": " + Fallback);
    QCOMPARE(modDatabase::ReadUnanswered(), QStringList({ Question }));

    trainInDialog(Trained);
    QVERIFY(!QFile::exists(store.path() + QStringLiteral("/UnAns.dat")));
    QVERIFY(QFile::exists(store.path() + QStringLiteral("/Data.xml")));

    // Taught, without a restart.
    QCOMPARE(ask(alice.get(), received), BotName + ": " + Trained);
    QCOMPARE(modDatabase::ReadUnanswered(), QStringList());

    // A restart reads the training file.
    rig.reset();
    modDatabase::clearTrainingTable();
    rig = startBot(*server);
    QVERIFY(rig);
    QCOMPARE(modDatabase::EntryCount(), 1);
    QCOMPARE(ask(alice.get(), received), BotName + ": " + Trained);
    QCOMPARE(modDatabase::ReadUnanswered(), QStringList());
}

QTEST_MAIN(tst_trainingroad)
#include "tst_trainingroad.moc"
