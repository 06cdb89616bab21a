// Writes PNGs of the two training dialogs with a few sample rows, so that their layout can be
// checked by eye: frmTraining-browsing.png, frmTraining-editing.png (an entry opened with Edit),
// frmTraining-filtered.png (the filter box narrowing the list), frmUnAns-impact.png (a response
// saved into a row, what its training would change) and frmUnAns.png (a row clicked, its
// suggested answers shown, one response given, repeated lines counted, a row answered by now),
// each dialog also enlarged to 1000 by 700 (frmTraining-enlarged.png,
// frmTraining-enlarged-editing.png, frmUnAns-enlarged.png). The samples, and the settings store
// the dialogs keep their sizes in, live in a temporary folder. Usage: training_shot [folder
// [zoom]]; with a zoom of 2 or more it also writes copies enlarged that many times. Runs on any
// platform plugin, offscreen included.

#include "controls/command.h"
#include "controls/tools/shots.h"
#include "dialogs/frmTraining.h"
#include "settings/botsettings.h"
#include "dialogs/frmUnAns.h"
#include "settings/modsettings.h"
#include "training/trainingstore.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTreeView>

namespace {

bool shoot(QDialog &dialog, const QDir &folder, const QString &name, int zoom)
{
    const QImage shot = dialog.grab().toImage();
    return Shots::save(shot, folder, name, zoom);
}

// The dialog at a larger size than its design's, laid out for it.
void enlarge(QDialog &dialog)
{
    dialog.resize(1000, 700);
    QCoreApplication::processEvents();
}

bool open(QDialog &dialog)
{
    dialog.show();
    return QTest::qWaitForWindowExposed(&dialog);
}

void press(QWidget *button)
{
    QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
    QTest::mouseRelease(button, Qt::LeftButton, {}, button->rect().center());
}

void clickRow(QTreeView *list, int row)
{
    const QRect place = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, place.center());
}

int shootAll(const QDir &folder, int zoom)
{
    QTemporaryDir data;
    if (!data.isValid())
        return 1;
    TrainingStore store(data.path());
    modSettings::useStoreFile(QDir(data.path()).filePath(QStringLiteral("settings.ini")));

    const modDatabase::TrainingEntry samples[] = {
        { "hello", "hi there, how are you?", "hey", "hello to you" },
        { "how are you", "fine, thanks. And you?", "", "" },
        { "what is your name", "I am Natterly", "call me Natty", "" },
        { "where are you from", "from the chat room next door", "", "" },
        { "bye", "see you", "take care", "bye bye" },
        { "do you like movies", "yes, comedies mostly", "", "" },
        { "do you like music videos", "only the old ones", "", "" },
        { "what music do you like", "jazz and a little rock", "", "" },
        { "a rather long message that does not fit into its column at all",
            "and an answer just as long as the message before it", "", "" },
    };
    for (const auto &entry : samples) {
        store.table().append();
        store.table().setEntry(store.table().currentIndex(), entry);
    }
    for (const char *line :
        { "whats up", "do you like music", "asl", "are you a bot", "whats up", "asl", "asl" })
        store.unanswered().append(QString::fromLatin1(line));

    bool ok = true;
    {
        BotSettings settings;
        settings.DefaultResponse = QStringLiteral("ok");
        auto *training = new frmTraining(store, settings);
        ok &= open(*training);
        ok &= shoot(*training, folder, QStringLiteral("frmTraining-browsing"), zoom);
        auto *list = training->findChild<QTreeView *>(QStringLiteral("lstTraining"));
        clickRow(list, 2);
        press(training->findChild<Command *>(QStringLiteral("cmdEdit")));
        ok &= shoot(*training, folder, QStringLiteral("frmTraining-editing"), zoom);
        // Ask the bot, and an edit whose impact shows before it is saved.
        QTest::keyClicks(training->findChild<QLineEdit *>(QStringLiteral("txtAsk")),
            QStringLiteral("do you like jazz?"));
        auto *message = training->findChild<QLineEdit *>(QStringLiteral("txtMessage"));
        message->selectAll();
        QTest::keyClicks(message, QStringLiteral("do you"));
        ok &= shoot(*training, folder, QStringLiteral("frmTraining-impact"), zoom);
        clickRow(list, 0);
        QTest::keyClicks(
            training->findChild<QLineEdit *>(QStringLiteral("txtFilter")), QStringLiteral("music"));
        ok &= shoot(*training, folder, QStringLiteral("frmTraining-filtered"), zoom);
        training->findChild<QLineEdit *>(QStringLiteral("txtFilter"))->clear();
        enlarge(*training);
        ok &= shoot(*training, folder, QStringLiteral("frmTraining-enlarged"), zoom);
        clickRow(list, 8);
        press(training->findChild<Command *>(QStringLiteral("cmdEdit")));
        ok &= shoot(*training, folder, QStringLiteral("frmTraining-enlarged-editing"), zoom);
        delete training;
    }
    {
        auto *unans = new frmUnAns(store);
        // As the bot answers, near enough for a picture: the first trained Response1 found.
        unans->setLookup([&store](const QString &text) {
            return store.table().findResponse(text, QStringLiteral("Response1"));
        });
        ok &= open(*unans);
        auto *list = unans->findChild<QTreeView *>(QStringLiteral("lstUnAns"));
        clickRow(list, 3);
        auto *response = unans->findChild<QLineEdit *>(QStringLiteral("txtResponse1"));
        QTest::keyClicks(response, QStringLiteral("no, I am not"));
        press(unans->findChild<Command *>(QStringLiteral("cmdSave")));
        // The saved row still selected: what its training would change.
        ok &= shoot(*unans, folder, QStringLiteral("frmUnAns-impact"), zoom);
        clickRow(list, 1);
        ok &= shoot(*unans, folder, QStringLiteral("frmUnAns"), zoom);
        enlarge(*unans);
        ok &= shoot(*unans, folder, QStringLiteral("frmUnAns-enlarged"), zoom);
        delete unans;
    }

    return Shots::report(folder, ok);
}

} // namespace

int main(int argc, char **argv)
{
    return Shots::run(argc, argv, shootAll);
}
