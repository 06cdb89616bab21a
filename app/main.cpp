#include "bot/botcontroller.h"
#include "bot/chatlog.h"
#include "chat/wsock.h"
#include "core/product.h"
#include "training/modDatabase.h"
#include "window/frmMain.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QTime>

#include <cstdio>
#include <memory>

namespace {

// Without a display nobody sees the window: its status line, title and chat log go to standard
// output instead, one line each with the time.
void printLine(const char *kind, QString line)
{
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::printf("%s %s: %s\n",
        qPrintable(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))), kind,
        qPrintable(line));
    std::fflush(stdout);
}

void printBotAtWork(BotController *bot)
{
    printLine("title", bot->title());
    printLine("status", bot->statusLine());
    QObject::connect(
        bot, &BotController::titleChanged, [](const QString &title) { printLine("title", title); });
    QObject::connect(bot, &BotController::statusLineChanged,
        [](const QString &text) { printLine("status", text); });

    // The chat log comes in pieces; a line is printed once its line break has arrived.
    auto pending = std::make_shared<QString>();
    QObject::connect(bot->chatLog(), &ChatLog::appended, [pending](const ChatPiece &piece) {
        *pending += piece.text;
        qsizetype end;
        while ((end = pending->indexOf(QLatin1String("\r\n"))) >= 0) {
            const QString line = pending->left(end);
            pending->remove(0, end + 2);
            if (!line.trimmed().isEmpty())
                printLine("chat", line);
        }
    });
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QString::fromLatin1(Product::ApplicationTitle));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(Product::Version));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/natterly.png")));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Natterly 2.00, a chat-room bot. With --user it logs in at once; the password is read "
        "from the environment variable YCHT_PASSWORD."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption user(QStringLiteral("user"),
        QStringLiteral("Log in at once as this user."), QStringLiteral("id"));
    const QCommandLineOption loginServer(QStringLiteral("login-server"),
        QStringLiteral("Login server, HOST[:PORT]."), QStringLiteral("host"));
    const QCommandLineOption chatServer(QStringLiteral("chat-server"),
        QStringLiteral("Chat server, HOST[:PORT]."), QStringLiteral("host"));
    const QCommandLineOption dataDir(QStringLiteral("data-dir"),
        QStringLiteral("Folder of Data.xml, UnAns.dat and discussion.rtf."),
        QStringLiteral("folder"));
    const QCommandLineOption room(QStringLiteral("room"),
        QStringLiteral("Room to join after the login."), QStringLiteral("room"));
    parser.addOptions({ user, loginServer, chatServer, dataDir, room });
    parser.process(app);

    if (parser.isSet(dataDir)) {
        const QString folder = QDir(parser.value(dataDir)).absolutePath();
        if (!QDir().mkpath(folder)) {
            std::fprintf(
                stderr, "natterly: cannot create the data folder %s\n", qPrintable(folder));
            return 2;
        }
        modDatabase::setDataFolder(folder);
    }

    frmMain window;
    BotController *bot = window.bot();
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        printBotAtWork(bot);

    if (parser.isSet(loginServer))
        bot->YCht()->setServer_Login(parser.value(loginServer));
    if (parser.isSet(chatServer))
        bot->YCht()->setServer_Chat(parser.value(chatServer));
    if (parser.isSet(room))
        bot->setCurrentRoom(parser.value(room));

    window.show();

    if (parser.isSet(user)) {
        const QString password = qEnvironmentVariable("YCHT_PASSWORD");
        if (parser.value(user).isEmpty() || password.isEmpty()) {
            // As the login dialog does with an empty field: no connection is attempted.
            bot->AddLog(QStringLiteral("Please Enter valid Username and Password."));
            std::fputs("natterly: --user needs a name and YCHT_PASSWORD a password\n", stderr);
        } else {
            bot->AddLog(QStringLiteral("Connecting...Please wait."));
            bot->login(parser.value(user), password);
        }
    }
    return app.exec();
}
