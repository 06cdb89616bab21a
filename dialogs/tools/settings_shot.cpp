// Writes PNGs of the settings dialog on each of its pages, so that the layout can be checked by
// eye: frmSettings-general.png, frmSettings-training.png and frmSettings-roompost.png, over a
// sample store with two rooms and two default messages.
// Usage: settings_shot [folder [zoom]]; with a zoom of 2 or more it also writes copies enlarged
// that many times (frmSettings-general-zoomN.png, ...). Runs on any platform plugin, offscreen
// included; the store is a temporary file, never the operator's settings.

#include "controls/tools/shots.h"
#include "dialogs/frmSettings.h"
#include "settings/schema.h"
#include "settings/settingskeeper.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

namespace {

bool shoot(QDialog &dialog, const QDir &folder, const QString &name, int zoom)
{
    QApplication::processEvents();
    const QImage shot = dialog.grab().toImage();
    return Shots::save(shot, folder, name, zoom);
}

void storeSample()
{
    BotSettings sample = modSettings::builtIn();
    sample.RoomList = QStringList { QStringLiteral("India:1"), QStringLiteral("Programming") };
    // One message longer than its list is wide, to see it wrap.
    sample.DefaultMessages
        = QStringList { QStringLiteral("Hello all!"), QStringLiteral("Anyone for a chat?"),
              QStringLiteral("Hi everyone! Is anyone here up for a chat about music tonight?") };
    modSettings::write(sample);
}

int shootAll(const QDir &folder, int zoom)
{
    QTemporaryDir storeFolder;
    if (!storeFolder.isValid()) {
        QTextStream(stderr) << "cannot create a temporary store\n";
        return 1;
    }
    modSettings::useStoreFile(storeFolder.filePath(QStringLiteral("Ntly2.ini")));
    storeSample();

    bool ok = true;
    SettingsKeeper keeper;
    QPointer<frmSettings> dialog = new frmSettings(keeper);
    dialog->ShowSettingsPage(0);
    ok &= QTest::qWaitForWindowExposed(dialog);
    static const char *const pages[] = { "general", "training", "roompost" };
    for (int page = 0; page < 3 && ok; ++page) {
        dialog->ShowSettingsPage(page);
        ok &= shoot(*dialog, folder,
            QStringLiteral("frmSettings-%1").arg(QLatin1String(pages[page])), zoom);
    }
    delete dialog;

    return Shots::report(folder, ok);
}

} // namespace

int main(int argc, char **argv)
{
    return Shots::run(argc, argv, shootAll);
}
