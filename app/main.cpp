/*
 * Decides whether the run gets a window before any application object exists, then makes a
 * QCoreApplication or a QApplication to match. Bad options, or a data folder that cannot be made,
 * end with a message on standard error and status 2; help and version print their text and end
 * with 0. Otherwise the data folder gets its starter file, and the bot runs headless or under its
 * window.
 */
#include "app/botrun.h"
#include "app/natterlyoptions.h"
#include "app/terminationsignals.h"
#include "bot/botcontroller.h"
#include "core/eventloop.h"
#include "core/product.h"
#include "settings/settingskeeper.h"
#include "window/frmMain.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>

#include <cstdio>
#include <memory>

namespace {

// Built from argv by hand, because headlessWanted runs before an application object can supply the
// arguments.
QStringList argumentList(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

int runWithWindow(const NatterlyOptions &options)
{
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/natterly.png")));
    // Drawn offscreen nobody sees the window: what it shows goes to standard output as well.
    const bool offscreen = QGuiApplication::platformName() == QLatin1String("offscreen");
    // Console lines are asked for only when drawn offscreen; the window is made after the run,
    // over its bot.
    BotRun run(options, offscreen);
    frmMain window(run.bot());
    // SIGINT and SIGTERM close the window as its close box does (its dialogs and files too).
    QObject::connect(&run, &BotRun::ending, &window, &QWidget::close);
    window.showAtStartUp(run.bot()->keeper()->isFirstStart());
    return run.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    ignoreOutputSignals();
    // Without a display, or with --headless, no GUI application is made at all.
    const bool headless = headlessWanted(argumentList(argc, argv));
    std::unique_ptr<QCoreApplication> app;
    if (headless) {
        EventLoop::preferQtEventLoop();
        app = std::make_unique<QCoreApplication>(argc, argv);
    } else {
        app = std::make_unique<QApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QString::fromLatin1(Product::ApplicationTitle));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(Product::Version));

    QString error;
    const NatterlyOptions options = parseOptions(QCoreApplication::arguments(), &error);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "natterly: %s\n", error.toLocal8Bit().constData());
        return 2;
    }
    if (options.helpWanted) {
        std::fputs(optionsHelpText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (options.versionWanted) {
        std::printf("%s %s\n", Product::ApplicationTitle, Product::Version);
        return 0;
    }
    if (!prepareDataFolder(options, &error)) {
        std::fprintf(stderr, "natterly: %s\n", error.toLocal8Bit().constData());
        return 2;
    }
    // When only the parsed option holds, the QApplication made above stays, but no window is made.
    if (headless || options.headless)
        return runHeadless(options);
    return runWithWindow(options);
}
