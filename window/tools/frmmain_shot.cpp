// Writes PNGs of the main window at work, one per page of its tab strip, so that its layout can
// be checked by eye: frmMain-users.png, frmMain-status.png, frmMain-conversations.png, and
// frmMain-enlarged.png at 960 by 560, frmMain-wide.png at 1280 by 640 (the tab captions on one
// line) with the activity window opened over it in frmMain-activity.png; first-start.png, the
// settings dialog in front of the window at a first start; frmMain-failed-login.png, after a login
// to a server not there. A chat server with simulated chatters runs in this process; the bot logs
// in, joins their room, hears them talk and answers a private message from a visitor. Usage:
// frmmain_shot [folder]; runs on any platform plugin, offscreen included.

#include "bot/botcontroller.h"
#include "bot/chatlog.h"
#include "bot/chattermodel.h"
#include "bot/statusboard.h"
#include "chat/wsock.h"
#include "controls/tools/shots.h"
#include "server/chatters.h"
#include "server/ychtserver.h"
#include "settings/schema.h"
#include "settings/settingskeeper.h"
#include "training/modDatabase.h"
#include "window/frmMain.h"

#include <QAction>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QPainter>
#include <QTabBar>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextStream>

#include <functional>
#include <memory>

namespace {

const QString Room = QStringLiteral("India:1");
const QString BotUser = QStringLiteral("natterly");
const QString Visitor = QStringLiteral("visitor_vic");

bool waitFor(const std::function<bool()> &done, int ms = 15000)
{
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

bool fail(const QString &what)
{
    QTextStream(stderr) << "frmmain_shot: " << what << "\n";
    return false;
}

// A store and a data folder with one training entry, in a temporary folder that lives as long as
// the result; null, with a line on standard error, when no temporary folder can be made.
std::unique_ptr<QTemporaryDir> preparedStore()
{
    auto work = std::make_unique<QTemporaryDir>();
    if (!work->isValid()) {
        fail(QStringLiteral("no temporary folder"));
        return nullptr;
    }
    const QDir folder(work->path());
    modSettings::useStoreFile(folder.filePath(QStringLiteral("settings.ini")));
    BotSettings values = modSettings::builtIn();
    values.StartInAdv = false;
    modSettings::write(values);

    modDatabase::setDataFolder(folder.path());
    QFile data(folder.filePath(QStringLiteral("Data.xml")));
    if (data.open(QIODevice::WriteOnly))
        data.write("<XML>\r\n<Entry><Message>hello</Message><Response1>Hello! How is your day "
                   "going?</Response1><Response2></Response2><Response3></Response3></Entry>\r\n"
                   "</XML>\r\n");
    return work;
}

// Writes image to file in folder and prints its path.
bool write(const QImage &image, const QDir &folder, const QString &file)
{
    const QString path = folder.filePath(file);
    if (!image.save(path))
        return fail(QStringLiteral("cannot write ") + path);
    QTextStream(stdout) << path << "\n";
    return true;
}

bool shoot(frmMain &window, int tab, const QDir &folder, const QString &file)
{
    window.findChild<QTabBar *>(QStringLiteral("tbTabStrip"))->setCurrentIndex(tab);
    QCoreApplication::processEvents();
    return write(window.grab().toImage(), folder, file);
}

QImage screenOf(const QList<QWidget *> &windows);

bool run(const QDir &folder)
{
    const auto work = preparedStore();
    if (!work)
        return false;

    ServerSettings serverSettings;
    serverSettings.loginPort = 0;
    serverSettings.chatPort = 0;
    serverSettings.floodLimit = 0;
    serverSettings.topics.insert(Room, QStringLiteral("Welcome to Natterly's local chat"));
    YchtServer server(serverSettings);
    QString error;
    if (!server.listen(&error))
        return fail(error);
    ChatterSettings chatterSettings;
    chatterSettings.count = 3;
    chatterSettings.room = Room;
    // Talk in the room soon; greetings and answers to the bot only after the pictures.
    chatterSettings.paceMs = 300;
    chatterSettings.replyDelayMs = 5000;
    SimulatedChatters chatters(&server, chatterSettings);
    chatters.start();

    const auto hostPort = [](quint16 port) { return QStringLiteral("127.0.0.1:%1").arg(port); };

    BotController botController;
    botController.startUp();
    BotController *bot = &botController;
    frmMain window(bot);
    bot->YCht()->setServer_Login(hostPort(server.loginPort()));
    bot->YCht()->setServer_Chat(hostPort(server.chatPort()));
    window.show();
    bot->board()->AddLog(QStringLiteral("Connecting...Please wait."));
    bot->login(BotUser, QStringLiteral("demo"));
    if (!waitFor([bot] { return bot->HasJoinedRoom() && bot->chatters()->count() >= 3; }))
        return fail(QStringLiteral("the bot did not join ") + Room);
    // A few lines of the chatters' talk: each begins with its speaker in blue.
    const auto roomLines = [bot] {
        int lines = 0;
        for (const ChatPiece &piece : bot->chatLog()->pieces())
            lines += piece.colour == ChatLog::Blue ? 1 : 0;
        return lines;
    };
    if (!waitFor([&] { return roomLines() >= 4; }))
        return fail(QStringLiteral("nobody spoke in the room"));

    WSock visitor;
    visitor.setServer_Login(hostPort(server.loginPort()));
    visitor.setServer_Chat(hostPort(server.chatPort()));
    visitor.setLogin_Username(Visitor);
    visitor.setLogin_Password(QStringLiteral("demo"));
    bool visitorIn = false;
    bool answered = false;
    QObject::connect(&visitor, &WSock::Connected, [&](bool isConnected) {
        if (isConnected)
            visitor.ychtJoinRoom(Room);
    });
    QObject::connect(&visitor, &WSock::RoomJoined, [&] { visitorIn = true; });
    QObject::connect(
        &visitor, &WSock::ReceivedPrivateMessage, [&](const QString &strUser, const QString &) {
            if (strUser == BotUser)
                answered = true;
        });
    visitor.ychtConnect();
    if (!waitFor([&] { return visitorIn && bot->chatters()->names().contains(Visitor); }))
        return fail(QStringLiteral("the visitor did not arrive"));
    visitor.ychtSendPrivateMessage(BotUser, QStringLiteral("hello"));
    if (!waitFor([&] { return answered; }))
        return fail(QStringLiteral("the bot did not answer"));
    bot->chatters()->setSelectedRow(bot->chatters()->names().indexOf(Visitor));
    QCoreApplication::processEvents();

    if (!shoot(window, 0, folder, QStringLiteral("frmMain-users.png"))
        || !shoot(window, 1, folder, QStringLiteral("frmMain-status.png"))
        || !shoot(window, 2, folder, QStringLiteral("frmMain-conversations.png")))
        return false;
    // Larger than the design's size: the chat log takes the width, the lists the height.
    window.resize(960, 560);
    waitFor([&] { return window.size() == QSize(960, 560); }, 2000);
    if (!shoot(window, 0, folder, QStringLiteral("frmMain-enlarged.png")))
        return false;
    // Wide: the right column widens so that the tab captions stand on one line.
    window.resize(1280, 640);
    waitFor([&] { return window.size() == QSize(1280, 640); }, 2000);
    if (!shoot(window, 1, folder, QStringLiteral("frmMain-wide.png")))
        return false;
    // Tools > Activity: the window opens over the main window.
    for (QAction *action : window.findChildren<QAction *>()) {
        if (action->objectName() == QStringLiteral("actionActivity"))
            action->trigger();
    }
    QWidget *activity = window.findChild<QWidget *>(QStringLiteral("activityWindow"));
    if (!activity)
        return fail(QStringLiteral("the activity window did not open"));
    QCoreApplication::processEvents();
    const bool ok
        = write(screenOf({ &window, activity }), folder, QStringLiteral("frmMain-activity.png"));
    activity->close();
    return ok;
}

// The windows on screen, each drawn at its place, on the desktop's background.
QImage screenOf(const QList<QWidget *> &windows)
{
    QRect area;
    for (const QWidget *w : windows)
        area |= w->geometry();
    QImage image(area.size(), QImage::Format_RGB32);
    image.fill(QColor(58, 110, 165));
    QPainter painter(&image);
    for (QWidget *w : windows)
        painter.drawPixmap(w->geometry().topLeft() - area.topLeft(), w->grab());
    return image;
}

// A first start: nothing stored yet, so the settings dialog opens in front of the window.
bool shootFirstStart(const QDir &folder)
{
    QTemporaryDir work;
    if (!work.isValid())
        return fail(QStringLiteral("no temporary folder"));
    modSettings::useStoreFile(QDir(work.path()).filePath(QStringLiteral("first-start.ini")));
    modDatabase::setDataFolder(work.path());
    BotController bot;
    bot.startUp();
    frmMain window(&bot);
    window.showAtStartUp(bot.keeper()->isFirstStart());
    QWidget *dialog = QApplication::activeWindow();
    if (!waitFor([&] { return (dialog = QApplication::activeWindow()) && dialog != &window; }))
        return fail(QStringLiteral("the settings dialog is not in front"));
    return write(screenOf({ &window, dialog }), folder, QStringLiteral("first-start.png"));
}

// A login to a chat server that is not there: what the status line shows after it.
bool shootFailedLogin(const QDir &folder)
{
    const auto work = preparedStore();
    if (!work)
        return false;
    // A port that was free a moment ago: nothing listens there.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const QString nowhere = QStringLiteral("127.0.0.1:%1").arg(probe.serverPort());
    probe.close();

    BotController bot;
    bot.startUp();
    frmMain window(&bot);
    window.showAtStartUp(false);
    bot.YCht()->setServer_Login(nowhere);
    bot.YCht()->setServer_Chat(nowhere);
    bot.board()->AddLog(QStringLiteral("Connecting...Please wait."));
    bot.login(BotUser, QStringLiteral("demo"));
    waitFor([&] { return bot.board()->statusLine() != QStringLiteral("Connecting...Please wait."); }, 5000);
    return shoot(window, 1, folder, QStringLiteral("frmMain-failed-login.png"));
}

} // namespace

int main(int argc, char **argv)
{
    return Shots::run(argc, argv, [](const QDir &folder, int) {
        return run(folder) && shootFirstStart(folder) && shootFailedLogin(folder) ? 0 : 1;
    });
}
