// Every form, frame and control that the design names carries that name as its objectName, so
// that the forms can be driven and looked at by name.
#include "window/frmMain.h"

#include "bot/botcontroller.h"
#include "dialogs/frmAbout.h"
#include "dialogs/frmLogin.h"
#include "dialogs/frmSettings.h"
#include "dialogs/frmTraining.h"
#include "dialogs/frmUnAns.h"
#include "settings/modsettings.h"
#include "settings/settingskeeper.h"
#include "training/modDatabase.h"

#include <QAction>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

using FormMaker = std::function<std::unique_ptr<QWidget>(BotController *)>;

// Builds a form maker that ignores the controller it is given and default-constructs the form, for
// forms that need nothing from the bot (the login and about rows).
template<typename Form> FormMaker dialog()
{
    return [](BotController *) { return std::make_unique<Form>(); };
}

// A view of the bot's training.
template<typename Form> FormMaker trainingDialog()
{
    // The controller is dereferenced, so the maker must be called with a live one; names() always
    // passes a controller that has run its start-up.
    return [](BotController *bot) { return std::make_unique<Form>(bot->training()); };
}

} // namespace

// Registering the std::function type lets QTest carry a maker in a data column;
// addColumn<FormMaker> and QFETCH rely on it.
Q_DECLARE_METATYPE(FormMaker)

class tst_FormNames : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before any row, so that each form built from a started controller reads and writes its
    // settings and data files in the temporary folder rather than anywhere else; the folder check
    // comes first because the paths below mean nothing if it failed.
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        modSettings::useStoreFile(m_folder.filePath(QStringLiteral("settings.ini")));
        modDatabase::setDataFolder(m_folder.path());
    }
    void cleanupTestCase() { modSettings::useStoreFile(QString()); }

    // Each row holds the objectName expected on the form itself, a maker that builds it from the
    // controller, and every child name the design gives it; frmSettings takes the keeper by
    // reference and frmTraining both the training and the kept settings.
    void names_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<FormMaker>("make");
        QTest::addColumn<QStringList>("names");

        QTest::newRow("frmMain") << "frmMain" << FormMaker([](BotController *bot) {
            return std::make_unique<frmMain>(bot);
        })
                                 << QStringList { "fMain", "txtChat", "tbTabStrip", "lstChatters",
                                        "fStatus", "lstConversation", "cmdMode", "txtMessageSent",
                                        "txtMessageReceived", "txtRoomChange", "txtSentAt",
                                        "sbStatus", "mnuFile", "mnuFileLogin", "mnuFileStartStop",
                                        "mnuFileMode", "mnuFileMode1", "mnuFileMode2",
                                        "mnuFileMode3", "mnuFileSettings", "mnuFileSettings1",
                                        "mnuFileSettings2", "mnuFileSettings3", "mnuFileExit",
                                        "mnuTools", "mnuToolsSendPM", "mnuToolsSendRoomMsg",
                                        "mnuToolsChangeRoom", "mnuToolsSaveDiscussion", "mnuHelp",
                                        "mnuHelpQuick", "mnuHelpOnWeb", "mnuHelpAbout" };
        QTest::newRow("frmSettings")
            << "frmSettings" << FormMaker([](BotController *bot) {
                   return std::make_unique<frmSettings>(*bot->keeper());
               })
            << QStringList { "fOptSelect", "optOptions0", "optOptions1", "optOptions2", "fOptions0",
                   "fOptions1", "fOptions2", "HSSpeed", "txtDefault", "chkAutoReplyInAdv",
                   "chkStartInAdv", "cmdGoConversation", "cmdUnAns", "txtDummyMessage",
                   "txtRoomRepeat", "txtPMDuration", "lstRooms", "cmdAddRoom", "cmdDeleteRoom",
                   "lstMsg", "cmdAddMsg", "cmdDeleteMsg", "lblHelp", "lblHelpTitle", "cmdCancel",
                   "cmdSave" };
        QTest::newRow("frmTraining")
            << "frmTraining" << FormMaker([](BotController *bot) {
                   return std::make_unique<frmTraining>(bot->training(), bot->keeper()->settings());
               })
            << QStringList { "fTraining", "lstTraining", "cmdDelete", "cmdEdit", "cmdAdd", "fEdit",
                   "txtMessage", "txtResponse1", "txtResponse2", "txtResponse3", "cmdSave",
                   "lblHelp", "lblHelpTitle", "cmdClose", "txtAsk", "lblAsk", "lstImpact" };
        QTest::newRow("frmUnAns") << "frmUnAns" << trainingDialog<frmUnAns>()
                                  << QStringList { "lstUnAns", "fEdit", "txtMessage",
                                         "txtResponse1", "cmdSave", "lblHelp", "lblHelpTitle",
                                         "cmdClose" };
        QTest::newRow("frmLogin") << "frmLogin" << dialog<frmLogin>()
                                  << QStringList { "fLogin", "txtID", "txtPassword", "cmdLogin" };
        QTest::newRow("frmAbout") << "frmAbout" << dialog<frmAbout>()
                                  << QStringList { "picIcon", "lblTitle", "lblVersion", "Label1",
                                         "cmdOK" };
    }
    // A fresh controller per row, started before the maker runs because the makers read its
    // training and keeper; the widget is declared after the controller, so it is destroyed first
    // and never outlives what it was built from.
    void names()
    {
        QFETCH(QString, form);
        QFETCH(FormMaker, make);
        QFETCH(QStringList, names);
        BotController bot;
        bot.startUp();
        const std::unique_ptr<QWidget> widget = make(&bot);
        QCOMPARE(widget->objectName(), form);
        for (const QString &name : names) {
            // findChildren searches the whole tree, so a name given twice anywhere under the form
            // yields two hits and fails the size check just as a missing name does.
            const QList<QObject *> found = widget->findChildren<QObject *>(name);
            // One control of each name; a menu entry is an action, every other one a widget.
            QVERIFY2(found.size() == 1, qPrintable(name));
            QVERIFY2(
                found.constFirst()->isWidgetType() || qobject_cast<QAction *>(found.constFirst()),
                qPrintable(name));
        }
    }

private:
    // Lives as long as the test object, so the store file and data folder set in initTestCase stay
    // valid for every row.
    QTemporaryDir m_folder;
};

QTEST_MAIN(tst_FormNames)
#include "tst_formnames.moc"
