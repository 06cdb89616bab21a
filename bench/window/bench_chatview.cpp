// The chat log view's cost for one long line without blanks: Qt lays a paragraph out in one
// piece, so the time to show a line grows with its length. Prints, for each length, the time to
// insert the line and draw the view once, uncut; then the main window's time for a 1 MiB room
// message, which its view shows cut at frmMain::ViewLineLimit.
//   QT_QPA_PLATFORM=offscreen bench_chatview
#include "bot/botcontroller.h"
#include "bot/chatlog.h"
#include "window/frmMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextCursor>
#include <QTextEdit>

#include <cstdio>

namespace {

double showLineMs(int length)
{
    QTextEdit view;
    view.resize(420, 300);
    view.setFont(QFont(QStringLiteral("Arial"), 9));
    view.show();
    QElapsedTimer timer;
    timer.start();
    QTextCursor cursor(view.document());
    cursor.insertText(QString(length, QLatin1Char('x')) + QChar(QChar::ParagraphSeparator)
        + QStringLiteral("next line"));
    view.grab();
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    // Layout and drawing are measured, not a screen: offscreen unless a platform is named.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    showLineMs(100); // fonts loaded and caches warm before the first figure
    std::printf("one line without blanks in a 420x300 view, uncut:\n");
    for (const int length : { 1000, 2000, 4000, 8000, 16000, 32000, 64000, 128000 })
        std::printf("  %7d characters: %9.1f ms\n", length, showLineMs(length));

    BotController bot;
    bot.startUp();
    frmMain window(&bot);
    window.show();
    QElapsedTimer timer;
    timer.start();
    bot.chatLog()->write(QStringLiteral("Room user : "), ChatLog::Blue);
    bot.chatLog()->write(QString(1024 * 1024, QLatin1Char('x')), ChatLog::Black);
    bot.chatLog()->write(QStringLiteral("\r\n"));
    window.grab();
    std::printf("main window, a 1 MiB room message (view cut at %d): %.1f ms\n",
        frmMain::ViewLineLimit, double(timer.nsecsElapsed()) / 1e6);
    return 0;
}
