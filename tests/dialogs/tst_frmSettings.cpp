/*
 * Tests the settings dialog against a fresh store file for every test. init() points modSettings
 * at a new numbered ini file inside a temporary folder and points the data folder at that folder,
 * and cleanup() sets the store file to an empty path again. Each test first writes stored values,
 * then builds a Rig over a SettingsKeeper and opens a page through ShowSettingsPage. The Rig logs
 * saves, both training requests and the dialog's finished signal into events, in the order they
 * happen, and keeps every saved BotSettings. Tests can therefore check both what was written and
 * in which order the dialog closed and asked for more. Input boxes raised by the Add buttons are
 * answered by a ModalAnswerer.
 */
#include "dialogs/frmSettings.h"

#include "bot/botcontroller.h"
#include "controls/command.h"
#include "core/product.h"
#include "settings/schema.h"
#include "settings/settingskeeper.h"
#include "tests/support/dialogrig.h"
#include "tests/support/modalanswerer.h"
#include "tests/support/storedsettings.h"
#include "tests/support/urlcatcher.h"
#include "timer/timer.h"
#include "training/modDatabase.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

using Stored = StoredKeys;

// Object names of the three page frames, indexed by the page number that ShowSettingsPage and the
// optOptions radio buttons use.
const QStringList PageNames = { "fOptions0", "fOptions1", "fOptions2" };

// Copies the list's texts row by row, so a whole list can be compared with one QCOMPARE against
// the expected items in order.
QStringList items(const QListWidget *list)
{
    QStringList out;
    for (int row = 0; row < list->count(); ++row)
        out.append(list->item(row)->text());
    return out;
}

// A settings keeper of the rig's own, made before the dialog it is handed to.
struct OwnKeeper
{
    // OwnKeeper is listed before DialogRig among Rig's bases, so own is constructed before the
    // dialog that is handed a reference to it. The order of the bases decides this, not the order
    // of the initializer list.
    SettingsKeeper own;
};

// A settings dialog opened as its holder opens it, over a keeper (the rig's own unless given),
// recording what it asks of the holder and what it saves.
struct Rig : OwnKeeper, DialogRig<frmSettings>
{
    // Given a keeper, for example a running bot's, the Rig listens to that keeper's saved signal;
    // otherwise it listens to own. dialog is the context object of the connection, so the
    // connection ends when the dialog is destroyed.
    explicit Rig(SettingsKeeper *keeper = nullptr)
        : DialogRig<frmSettings>(keeper ? *keeper : own)
    {
        QObject::connect(keeper ? keeper : &own, &SettingsKeeper::saved, dialog,
            [this](const BotSettings &v) {
                saved.append(v);
                events << QStringLiteral("save");
            });
        QObject::connect(dialog, &frmSettings::conversationTrainingRequested,
            [this] { events << QStringLiteral("training"); });
        QObject::connect(dialog, &frmSettings::unansweredMessagesRequested,
            [this] { events << QStringLiteral("unanswered"); });
        QObject::connect(
            dialog, &QDialog::finished, [this] { events << QStringLiteral("closed"); });
    }

    // The dialog is opened with ShowSettingsPage, the call its holder makes, instead of plain
    // show(), so the page selection on opening is exercised too.
    bool open(int page = 0)
    {
        dialog->ShowSettingsPage(page);
        return activated();
    }

    Command *button(const QString &name) const { return child<Command>(name); }
    QListWidget *list(const QString &name) const { return child<QListWidget>(name); }
    QLineEdit *textBox(const QString &name) const { return child<QLineEdit>(name); }

    // Returns the one visible page, -1 when none is visible, and -2 as soon as a second visible
    // page turns up. For example, with pages 0 and 2 visible, shown goes from -1 to 0 to -2, so
    // any overlap fails a compare against 0, 1 or 2.
    int visiblePage() const
    {
        int shown = -1;
        for (int page = 0; page < PageNames.size(); ++page) {
            if (child<QGroupBox>(PageNames.at(page))->isVisible())
                shown = shown == -1 ? page : -2;
        }
        return shown;
    }
    // Returns the index of the last checked optOptions radio button, or -1 when none is checked.
    int selectedOption() const
    {
        int selected = -1;
        for (int index = 0; index < 3; ++index) {
            if (child<QRadioButton>(QStringLiteral("optOptions%1").arg(index))->isChecked())
                selected = index;
        }
        return selected;
    }

    QList<BotSettings> saved;
    QStringList events;
};

} // namespace

class tst_frmSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Each test gets its own store file, store1.ini, store2.ini and so on, in the one
        // temporary folder, so values written by a test never seed the next one.
        QVERIFY(m_folder.isValid());
        modSettings::useStoreFile(m_folder.filePath(QStringLiteral("store%1.ini").arg(++m_stores)));
        modDatabase::setDataFolder(m_folder.path());
    }
    void cleanup() { modSettings::useStoreFile(QString()); }

    void opensAsAFixedModelessToolWindow()
    {
        storeBuiltIn();
        Rig rig;
        QVERIFY(rig.open());
        frmSettings *dialog = rig.dialog;
        QCOMPARE(dialog->objectName(), "frmSettings");
        QCOMPARE(dialog->windowTitle(), " Natterly Settings");
        // toolWindowFaults returns a list of ways the dialog differs from a fixed tool window; an
        // empty list is a pass.
        QCOMPARE(toolWindowFaults(dialog), QStringList());
        QCOMPARE(rig.child<QGroupBox>("fOptSelect")->title(), "Options");
    }

    void captionsAndLooks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<quint32>("faceEnd"); // gradient buttons only

        // none (0) fills faceEnd in rows that are not Command buttons, where the value is never
        // read.
        const quint32 none = 0;
        QTest::newRow("optOptions0") << "optOptions0"
                                     << "General Settings" << none;
        QTest::newRow("optOptions1") << "optOptions1"
                                     << "Training" << none;
        QTest::newRow("optOptions2") << "optOptions2"
                                     << "RP Mode Settings" << none;
        QTest::newRow("fOptions0") << "fOptions0"
                                   << "General Settings" << none;
        QTest::newRow("fOptions1") << "fOptions1"
                                   << "Natterly Training" << none;
        QTest::newRow("fOptions2") << "fOptions2"
                                   << "Room Post Mode Settings" << none;
        QTest::newRow("chkAutoReplyInAdv")
            << "chkAutoReplyInAdv"
            << "Automatically Reply Incoming Messages in Room Post Mode." << none;
        QTest::newRow("chkStartInAdv") << "chkStartInAdv"
                                       << "Start in Room Post Mode." << none;
        QTest::newRow("chkReconnect") << "chkReconnect"
                                      << "Reconnect when the connection drops." << none;
        QTest::newRow("cmdGoConversation") << "cmdGoConversation"
                                           << "Go >" << Command::LightRed;
        QTest::newRow("cmdUnAns") << "cmdUnAns"
                                  << "Go >" << Command::LightRed;
        QTest::newRow("cmdAddRoom") << "cmdAddRoom"
                                    << "&Add" << Command::LightRed;
        QTest::newRow("cmdDeleteRoom") << "cmdDeleteRoom"
                                       << "&Delete" << Command::LightRed;
        QTest::newRow("cmdAddMsg") << "cmdAddMsg"
                                   << "&Add" << Command::LightRed;
        QTest::newRow("cmdDeleteMsg") << "cmdDeleteMsg"
                                      << "&Delete" << Command::LightRed;
        QTest::newRow("cmdCancel") << "cmdCancel"
                                   << "Cancel" << Command::LightBlue;
        QTest::newRow("cmdSave") << "cmdSave"
                                 << "&Save" << Command::LightBlue;
    }
    void captionsAndLooks()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(quint32, faceEnd);
        storeBuiltIn();
        Rig rig;
        QVERIFY(rig.open());
        QObject *control = rig.dialog->findChild<QObject *>(name);
        QVERIFY2(control, qPrintable(name));
        // The checks depend on the control's type: Command buttons check their caption, gradient
        // and border colours and font; group boxes check their title; other buttons, such as radio
        // buttons and check boxes, check their text and font. Command is tried first, so its own
        // checks run for it.
        if (auto *button = qobject_cast<Command *>(control)) {
            QCOMPARE(button->Caption(), caption);
            QCOMPARE(button->GradientEndColor(), faceEnd);
            QCOMPARE(button->BorderEndColor(), Command::Grey);
            QCOMPARE(button->font().family(), "MS Sans Serif");
            QCOMPARE(button->font().pointSizeF(), 8.25);
        } else if (auto *frame = qobject_cast<QGroupBox *>(control)) {
            QCOMPARE(frame->title(), caption);
        } else if (auto *choice = qobject_cast<QAbstractButton *>(control)) {
            QCOMPARE(choice->text(), caption);
            QCOMPARE(choice->font().family(), "Arial");
        } else {
            QFAIL("unexpected control");
        }
    }

    // Every label of the dialog shows its text as it is, never as markup.
    void labelsArePlainText()
    {
        storeBuiltIn();
        Rig rig;
        QVERIFY(rig.open());
        const QList<QLabel *> labels = rig.dialog->findChildren<QLabel *>();
        // At least ten labels are required, so the loop cannot pass by finding none. Labels that
        // show a pixmap are skipped, because their text format does not matter.
        QVERIFY(labels.size() >= 10);
        for (const QLabel *label : labels) {
            if (label->pixmap().isNull())
                QCOMPARE(label->textFormat(), Qt::PlainText);
        }
    }

    void showSettingsPageShowsThatPageOnly_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("General") << 0;
        QTest::newRow("Training") << 1;
        QTest::newRow("Room Post Mode Settings") << 2;
    }
    void showSettingsPageShowsThatPageOnly()
    {
        QFETCH(int, page);
        storeBuiltIn();
        Rig rig;
        QVERIFY(rig.open(page));
        QCOMPARE(rig.selectedOption(), page);
        QCOMPARE(rig.visiblePage(), page);
    }

    void optionButtonsSwitchThePage()
    {
        storeBuiltIn();
        Rig rig;
        QVERIFY(rig.open());
        // The order 2, 1, 0, 2 moves both up and down and comes back to a page already left.
        // Switching pages must save nothing.
        for (int page : { 2, 1, 0, 2 }) {
            QTest::mouseClick(
                rig.child<QRadioButton>(QStringLiteral("optOptions%1").arg(page)), Qt::LeftButton);
            QCOMPARE(rig.visiblePage(), page);
            QCOMPARE(rig.selectedOption(), page);
        }
        QVERIFY(rig.saved.isEmpty());
    }

    // While open, a further call only switches the page: the edits stay and nothing is read
    // again (the lists would grow if it were).
    void anotherCallOnlySwitchesThePage()
    {
        // One stored room: if a later ShowSettingsPage read the store again, lstRooms would hold
        // "India:1" twice.
        storeBuiltIn({ { "AdvMode/RoomList", "India:1," } });
        Rig rig;
        QVERIFY(rig.open(1));
        rig.textBox("txtDefault")->setText("edited");
        // Called while the dialog is already open, with page 1 showing and an unsaved edit in
        // txtDefault.
        rig.dialog->ShowSettingsPage(2);
        QCOMPARE(rig.visiblePage(), 2);
        QCOMPARE(rig.textBox("txtDefault")->text(), "edited");
        QCOMPARE(items(rig.list("lstRooms")), QStringList({ "India:1" }));
        rig.dialog->ShowSettingsPage(0);
        QCOMPARE(rig.visiblePage(), 0);
        QVERIFY(rig.saved.isEmpty());
    }

    // A room or a message longer than its list is wide wraps onto more lines at the design
    // size: no part of it lies beyond a scroll bar.
    void longListTextsReadWhole_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("key");
        QTest::newRow("a message") << "lstMsg"
                                   << "AdvMode/10Msg";
        QTest::newRow("a room") << "lstRooms"
                                << "AdvMode/RoomList";
    }
    void longListTextsReadWhole()
    {
        QFETCH(QString, list);
        QFETCH(QString, key);
        const QString longText = "Hi everyone! Is anyone here up for a chat about music tonight?";
        // The stored list splits on commas into three items, with the long text as item 1 between
        // two short ones. Item 0 gives the height of a single line.
        storeKeys({ { "General/Speed", "5" }, { key, "Hello," + longText + ",Bye," } });
        Rig rig;
        QVERIFY(rig.open(2));
        QListWidget *shown = rig.list(list);
        QCOMPARE(items(shown).value(1), longText);
        // No horizontal scrolling: either the bar has no range or it is hidden.
        QVERIFY(shown->horizontalScrollBar()->maximum() == 0
            || !shown->horizontalScrollBar()->isVisible());
        const QRect one = shown->visualItemRect(shown->item(0));
        const QRect wrapped = shown->visualItemRect(shown->item(1));
        QVERIFY(wrapped.right() <= shown->viewport()->width());
        // The long item must take at least three lines. The message shows both heights, which
        // helps when fonts differ between machines.
        QVERIFY2(wrapped.height() >= 3 * one.height(),
            qPrintable(QStringLiteral("%1 against %2").arg(wrapped.height()).arg(one.height())));
        // The text's width fits the lines it is given.
        const QFontMetrics metrics(shown->font());
        // Width times line count must reach the text's advance. For example, a 200-pixel row three
        // lines high gives 600 pixels, enough for text up to 600 wide, so the lines really hold
        // all of it.
        QVERIFY(wrapped.width() * (wrapped.height() / one.height())
            >= metrics.horizontalAdvance(longText));
    }

    void loadsTheStoreIntoTheControls()
    {
        // Blanks, markup, a word where a number belongs ("ten") and a padded " 6 " are stored as
        // they are and must appear unchanged in the text boxes. The last check shows that loading
        // did not rewrite the stored default response.
        storeKeys({ { "General/Speed", "8" }, { "General/StartInAdv", "0" },
            { "General/DefaultResponse", " <b>sure</b> " }, { "AdvMode/DummyMsg", "Hey" },
            { "AdvMode/RoomRepeat", "ten" }, { "AdvMode/PMDuration", " 6 " },
            { "AdvMode/AutoReply", "1" }, { "AdvMode/RoomList", "India:1,Programming," },
            { "AdvMode/10Msg", "Visit us,Hello," }, { "General/Reconnect", "1" } });
        Rig rig;
        QVERIFY(rig.open());
        QCOMPARE(rig.child<QSlider>("HSSpeed")->value(), 8);
        QVERIFY(!rig.child<QCheckBox>("chkStartInAdv")->isChecked());
        QVERIFY(rig.child<QCheckBox>("chkReconnect")->isChecked());
        QVERIFY(rig.child<QCheckBox>("chkAutoReplyInAdv")->isChecked());
        QCOMPARE(rig.textBox("txtDefault")->text(), " <b>sure</b> ");
        QCOMPARE(rig.textBox("txtDummyMessage")->text(), "Hey");
        QCOMPARE(rig.textBox("txtRoomRepeat")->text(), "ten");
        QCOMPARE(rig.textBox("txtPMDuration")->text(), " 6 ");
        QCOMPARE(items(rig.list("lstRooms")), QStringList({ "India:1", "Programming" }));
        QCOMPARE(items(rig.list("lstMsg")), QStringList({ "Visit us", "Hello" }));
        QCOMPARE(rig.visiblePage(), 0);
        QVERIFY(rig.saved.isEmpty());
        QCOMPARE(storedKeys().value("General/DefaultResponse"), " <b>sure</b> ");
    }

    // A value that does not convert, or that a control refuses, leaves the built-in value.
    void unreadableValuesLeaveTheBuiltIns_data()
    {
        QTest::addColumn<QString>("speed");
        QTest::addColumn<QString>("startInAdv");
        QTest::addColumn<QString>("autoReply");
        QTest::addColumn<int>("slider");
        QTest::addColumn<bool>("startTicked");
        QTest::addColumn<bool>("autoTicked");
        // The slider keeps its built-in 5 for "11" and "0", which lie outside the 1 to 10 it
        // accepts, and for "fast", which does not convert. "6.5" rounds half to even, giving 6.
        // The check boxes accept only "0" and "1"; any other text leaves the built-in value,
        // ticked for start in Room Post Mode and unticked for auto reply.
        QTest::newRow("stored forms") << "3"
                                      << "0"
                                      << "1" << 3 << false << true;
        QTest::newRow("a half goes to the even neighbour") << "6.5"
                                                           << "0"
                                                           << "0" << 6 << false << false;
        QTest::newRow("speed above the slider") << "11"
                                                << "0"
                                                << "0" << 5 << false << false;
        QTest::newRow("speed below the slider") << "0"
                                                << "0"
                                                << "0" << 5 << false << false;
        QTest::newRow("words") << "fast"
                               << "True"
                               << "True" << 5 << true << false;
        QTest::newRow("check box states beyond 0 and 1") << "5"
                                                         << "2"
                                                         << "-1" << 5 << true << false;
    }
    void unreadableValuesLeaveTheBuiltIns()
    {
        QFETCH(QString, speed);
        QFETCH(QString, startInAdv);
        QFETCH(QString, autoReply);
        QFETCH(int, slider);
        QFETCH(bool, startTicked);
        QFETCH(bool, autoTicked);
        storeBuiltIn({ { "General/Speed", speed }, { "General/StartInAdv", startInAdv },
            { "AdvMode/AutoReply", autoReply } });
        Rig rig;
        QVERIFY(rig.open());
        QCOMPARE(rig.child<QSlider>("HSSpeed")->value(), slider);
        QCOMPARE(rig.child<QCheckBox>("chkStartInAdv")->isChecked(), startTicked);
        QCOMPARE(rig.child<QCheckBox>("chkAutoReplyInAdv")->isChecked(), autoTicked);
    }

    void addItem_data()
    {
        QTest::addColumn<QString>("buttonName");
        QTest::addColumn<QString>("listName");
        QTest::addColumn<Qt::MouseButton>("mouseButton");
        QTest::addColumn<QString>("answer"); // null: Cancel
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("proposed");

        // The title, prompt and proposed text of the input box for each Add button; every row
        // checks that the box showed them.
        const QString room = "Add Room", roomPrompt = "Room Name :", roomProposed = "Programming";
        const QString msg = "Add Default Message",
                      msgPrompt = "Enter Message :", msgProposed = "Type your Message Here.";
        QTest::newRow("room, proposed answer")
            << "cmdAddRoom"
            << "lstRooms" << Qt::LeftButton << roomProposed
            << QStringList { "India:1", "Programming" } << room << roomPrompt << roomProposed;
        QTest::newRow("room, right button")
            << "cmdAddRoom"
            << "lstRooms" << Qt::RightButton << "Games" << QStringList { "India:1", "Games" }
            << room << roomPrompt << roomProposed;
        // An answer with blanks around it is added with its blanks kept. An empty answer and a
        // Cancel add nothing.
        QTest::newRow("room, blanks kept")
            << "cmdAddRoom"
            << "lstRooms" << Qt::LeftButton << "  Lobby  " << QStringList { "India:1", "  Lobby  " }
            << room << roomPrompt << roomProposed;
        QTest::newRow("room, empty answer")
            << "cmdAddRoom"
            << "lstRooms" << Qt::LeftButton << "" << QStringList { "India:1" } << room << roomPrompt
            << roomProposed;
        QTest::newRow("room, Cancel")
            << "cmdAddRoom"
            << "lstRooms" << Qt::LeftButton << QString() << QStringList { "India:1" } << room
            << roomPrompt << roomProposed;
        QTest::newRow("message, typed")
            << "cmdAddMsg"
            << "lstMsg" << Qt::LeftButton << "Visit <b>us</b>"
            << QStringList { "Hello", "Visit <b>us</b>" } << msg << msgPrompt << msgProposed;
        QTest::newRow("message, empty answer")
            << "cmdAddMsg"
            << "lstMsg" << Qt::LeftButton << "" << QStringList { "Hello" } << msg << msgPrompt
            << msgProposed;
        QTest::newRow("message, Cancel")
            << "cmdAddMsg"
            << "lstMsg" << Qt::LeftButton << QString() << QStringList { "Hello" } << msg
            << msgPrompt << msgProposed;
    }
    void addItem()
    {
        QFETCH(QString, buttonName);
        QFETCH(QString, listName);
        QFETCH(Qt::MouseButton, mouseButton);
        QFETCH(QString, answer);
        QFETCH(QStringList, expected);
        QFETCH(QString, title);
        QFETCH(QString, prompt);
        QFETCH(QString, proposed);
        storeBuiltIn({ { "AdvMode/RoomList", "India:1," }, { "AdvMode/10Msg", "Hello," } });
        Rig rig;
        QVERIFY(rig.open(2));
        // Made after open(2), so it records only the box raised by the press below; exactly one
        // box is expected.
        ModalAnswerer answerer({}, ModalAnswerer::type(answer));
        // The right-button row shows that Add also acts on a right-button press, and the answer
        // still lands in the list.
        pressOn(rig.button(buttonName), mouseButton);
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().constFirst().title, title);
        QCOMPARE(answerer.seen().constFirst().text, prompt);
        QCOMPARE(answerer.seen().constFirst().proposed, proposed);
        QCOMPARE(items(rig.list(listName)), expected);
        QVERIFY(rig.dialog->isVisible());
        QVERIFY(rig.saved.isEmpty());
    }

    void addingTheSameRoomTwiceGivesTwoItems()
    {
        storeBuiltIn();
        Rig rig;
        QVERIFY(rig.open(2));
        ModalAnswerer answerer({}, ModalAnswerer::type(QStringLiteral("Programming")));
        pressOn(rig.button("cmdAddRoom"));
        pressOn(rig.button("cmdAddRoom"));
        QCOMPARE(answerer.seen().size(), 2);
        // Rooms are not checked for duplicates: the same answer given twice adds two items.
        QCOMPARE(items(rig.list("lstRooms")), QStringList({ "Programming", "Programming" }));
    }

    void deleteRemovesTheSelectedItemOnly_data()
    {
        QTest::addColumn<QString>("buttonName");
        QTest::addColumn<QString>("listName");
        QTest::addColumn<int>("selectedRow"); // -1: none
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("room, none selected") << "cmdDeleteRoom"
                                             << "lstRooms" << -1 << QStringList { "a", "b", "c" };
        QTest::newRow("room, second selected") << "cmdDeleteRoom"
                                               << "lstRooms" << 1 << QStringList { "a", "c" };
        QTest::newRow("message, none selected") << "cmdDeleteMsg"
                                                << "lstMsg" << -1 << QStringList { "x", "y" };
        QTest::newRow("message, first selected") << "cmdDeleteMsg"
                                                 << "lstMsg" << 0 << QStringList { "y" };
    }
    void deleteRemovesTheSelectedItemOnly()
    {
        QFETCH(QString, buttonName);
        QFETCH(QString, listName);
        QFETCH(int, selectedRow);
        QFETCH(QStringList, expected);
        storeBuiltIn({ { "AdvMode/RoomList", "a,b,c," }, { "AdvMode/10Msg", "x,y," } });
        Rig rig;
        QVERIFY(rig.open(2));
        QListWidget *list = rig.list(listName);
        if (selectedRow >= 0)
            clickOnRow(list, selectedRow);
        // Checks that the row click selected exactly one item, or nothing when selectedRow is -1,
        // before Delete is pressed.
        QCOMPARE(list->selectedItems().size(), selectedRow >= 0 ? 1 : 0);
        pressOn(rig.button(buttonName));
        QCOMPARE(items(list), expected);
        // After a delete nothing is selected, so a second press deletes nothing more.
        QVERIFY(list->selectedItems().isEmpty());
        // The second press finds nothing selected, so the list stays as it was after the first.
        pressOn(rig.button(buttonName));
        QCOMPARE(items(list), expected);
    }

    // Save acts on a press of any mouse button: the values go to the holder, then it closes.
    void saveOnAPressOfAnyButton_data()
    {
        QTest::addColumn<Qt::MouseButton>("mouseButton");
        QTest::newRow("left") << Qt::LeftButton;
        QTest::newRow("right") << Qt::RightButton;
        QTest::newRow("middle") << Qt::MiddleButton;
    }
    void saveOnAPressOfAnyButton()
    {
        QFETCH(Qt::MouseButton, mouseButton);
        storeBuiltIn({ { "AdvMode/RoomList", "India:1," } });
        Rig rig;
        QVERIFY(rig.open(2));
        rig.child<QSlider>("HSSpeed")->setValue(9);
        rig.child<QCheckBox>("chkStartInAdv")->setChecked(false);
        rig.child<QCheckBox>("chkAutoReplyInAdv")->setChecked(true);
        rig.child<QCheckBox>("chkReconnect")->setChecked(true);
        // keyClicks adds to the stored default response "ok", so the saved value must be "ok
        // more".
        QTest::keyClicks(rig.textBox("txtDefault"), " more");
        rig.textBox("txtDummyMessage")->setText("Hey");
        rig.textBox("txtRoomRepeat")->setText("ten");
        // The word "ten" and the emptied duration are saved as text, in roomRepeatText and
        // pmDurationText.
        rig.textBox("txtPMDuration")->setText("");
        {
            // Scoped so the answerer is gone before Save is pressed. "a, b" contains a comma but
            // is saved as one message.
            ModalAnswerer answerer({}, ModalAnswerer::type(QStringLiteral("a, b")));
            pressOn(rig.button("cmdAddMsg"));
        }

        pressOn(rig.button("cmdSave"), mouseButton);

        // The save comes before the close, and the dialog is gone afterwards.
        QCOMPARE(rig.events, QStringList({ "save", "closed" }));
        const BotSettings &v = rig.saved.constFirst();
        QCOMPARE(v.Speed, qint16(9));
        QCOMPARE(v.StartInAdv, false);
        QCOMPARE(v.AutoReply, true);
        QCOMPARE(v.reconnect, true);
        QCOMPARE(v.DefaultResponse, "ok more");
        QCOMPARE(v.DummyMsg, "Hey");
        QCOMPARE(v.roomRepeatText, "ten");
        QCOMPARE(v.pmDurationText, "");
        QCOMPARE(v.RoomList, QStringList({ "India:1" }));
        QCOMPARE(v.DefaultMessages, QStringList({ "a, b" }));
        QVERIFY(rig.gone());
    }

    // An access key raises only Click, and the buttons that act on MouseDown ignore it.
    void accessKeysDoNothing_data()
    {
        QTest::addColumn<Qt::Key>("key");
        QTest::newRow("Alt+S (Save)") << Qt::Key_S;
        QTest::newRow("Alt+A (Add)") << Qt::Key_A;
        QTest::newRow("Alt+D (Delete)") << Qt::Key_D;
    }
    void accessKeysDoNothing()
    {
        QFETCH(Qt::Key, key);
        storeBuiltIn({ { "AdvMode/RoomList", "a,b," }, { "AdvMode/10Msg", "x," } });
        Rig rig;
        QVERIFY(rig.open(2));
        clickOnRow(rig.list("lstRooms"), 0);
        // The spy shows that Alt+S really reached Save's Click, so the checks below prove that
        // Click alone does nothing.
        QSignalSpy saveClicks(rig.button("cmdSave"), &Command::Click);
        ModalAnswerer answerer({}, ModalAnswerer::type(QStringLiteral("added")));
        QTest::keyClick(rig.dialog, key, Qt::AltModifier);
        // A short wait gives any delayed effect of the key, such as a box for the answerer's timer
        // to answer, time to appear before the checks.
        QTest::qWait(20);
        if (key == Qt::Key_S)
            QCOMPARE(saveClicks.size(), 1); // the key did reach the button
        QVERIFY(answerer.seen().isEmpty());
        QVERIFY(rig.saved.isEmpty());
        QVERIFY(rig.dialog && rig.dialog->isVisible());
        QCOMPARE(items(rig.list("lstRooms")), QStringList({ "a", "b" }));
        QCOMPARE(items(rig.list("lstMsg")), QStringList({ "x" }));
        QVERIFY(rig.events.isEmpty());
    }

    // Cancel and the close box write nothing; the next opening shows the stored values again.
    void closingWithoutSaving_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << "Cancel";
        QTest::newRow("close box") << "close box";
        QTest::newRow("Escape") << "Escape";
    }
    void closingWithoutSaving()
    {
        QFETCH(QString, how);
        storeBuiltIn({ { "AdvMode/RoomList", "India:1,Programming," } });
        const Stored before = storedKeys();
        {
            Rig rig;
            QVERIFY(rig.open(2));
            // Deletes row 1, then row 0, so each click lands on a row that still exists and the
            // list ends empty.
            for (int row = 1; row >= 0; --row) {
                clickOnRow(rig.list("lstRooms"), row);
                pressOn(rig.button("cmdDeleteRoom"));
            }
            QCOMPARE(rig.list("lstRooms")->count(), 0);
            rig.textBox("txtDefault")->setText("edited");

            if (how == "Cancel")
                QTest::mouseClick(rig.button("cmdCancel"), Qt::LeftButton);
            else if (how == "close box")
                rig.dialog->close();
            else
                QTest::keyClick(rig.dialog, Qt::Key_Escape);
            QCOMPARE(rig.events, QStringList({ "closed" }));
            QVERIFY(rig.gone());
        }
        // Neither the deleted rooms nor the edited text reached the store. A new Rig shows the
        // stored rooms and the built-in "ok" again.
        QCOMPARE(storedKeys(), before);
        Rig next;
        QVERIFY(next.open(2));
        QCOMPARE(items(next.list("lstRooms")), QStringList({ "India:1", "Programming" }));
        QCOMPARE(next.textBox("txtDefault")->text(), "ok");
    }

    // Cancel acts on Click: a right-button press and release is no click.
    void cancelIgnoresTheRightButton()
    {
        storeBuiltIn();
        Rig rig;
        QVERIFY(rig.open());
        // A right-button press and release on Cancel leaves the dialog open and raises no event.
        pressOn(rig.button("cmdCancel"), Qt::RightButton);
        QVERIFY(rig.dialog->isVisible());
        QVERIFY(rig.events.isEmpty());
    }

    // Go > closes without saving, then asks for the training dialog: the edits are lost.
    void goClosesWithoutSaving_data()
    {
        QTest::addColumn<QString>("buttonName");
        QTest::addColumn<QString>("request");
        QTest::newRow("Conversation Training") << "cmdGoConversation"
                                               << "training";
        QTest::newRow("Un-Answered Message") << "cmdUnAns"
                                             << "unanswered";
    }
    void goClosesWithoutSaving()
    {
        QFETCH(QString, buttonName);
        QFETCH(QString, request);
        storeBuiltIn({ { "AdvMode/RoomList", "India:1," } });
        const Stored before = storedKeys();
        {
            Rig rig;
            QVERIFY(rig.open(0));
            rig.textBox("txtDefault")->setText("edited");
            rig.child<QSlider>("HSSpeed")->setValue(2);
            // Switches to page 1, where both Go buttons sit. They are then pressed with the right
            // button, because they act on a press and not only on a left click.
            rig.dialog->ShowSettingsPage(1);
            pressOn(rig.button(buttonName), Qt::RightButton);
            // "closed" comes before the request: the dialog closes first and then asks for the
            // training dialog.
            QCOMPARE(rig.events, QStringList({ "closed", request }));
            QVERIFY(rig.gone());
        }
        QCOMPARE(storedKeys(), before);
        Rig next;
        QVERIFY(next.open());
        QCOMPARE(next.textBox("txtDefault")->text(), "ok");
        QCOMPARE(next.child<QSlider>("HSSpeed")->value(), 5);
    }

    void helpLink()
    {
        storeBuiltIn();
        UrlCatcher urls({ QStringLiteral("file") });
        Rig rig;
        QVERIFY(rig.open());
        auto *link = rig.child<QLabel>("lblHelpTitle");
        QCOMPARE(link->text(), "Need Help ?");
        QCOMPARE(rig.child<QLabel>("lblHelp")->text(), "?");
        // The link text is drawn in black, like ordinary text.
        QCOMPARE(link->palette().color(QPalette::WindowText), QColor(Qt::black));
        QTest::mouseClick(link, Qt::LeftButton);
        // A click opens the help file beside the executable as a file URL, which the UrlCatcher
        // for the file scheme records. The dialog stays open.
        QCOMPARE(urls.urls,
            QList<QUrl>({ QUrl::fromLocalFile(QCoreApplication::applicationDirPath()
                + QStringLiteral("/") + QString::fromLatin1(Product::HelpFileName)) }));
        QVERIFY(rig.dialog->isVisible());
        QVERIFY(rig.events.isEmpty());
    }

    // Through the bot: what a save does to the running bot.
    void saveAppliesToTheBot_data()
    {
        QTest::addColumn<int>("slider");
        QTest::addColumn<QString>("roomRepeat");
        QTest::addColumn<int>("sendPMInterval");
        QTest::addColumn<int>("roomRepeatCopy");
        // The send-PM intervals follow 10000 / slider, truncated: 3 gives 3333, 10 gives 1000 and
        // 1 gives 10000. A number for the repeat is taken (2), while "ten" or an empty text leave
        // the running value at 4, even though the store keeps the typed text.
        QTest::newRow("slider 3, repeat 2") << 3 << "2" << 3333 << 2;
        QTest::newRow("slider 10, repeat typed as a word") << 10 << "ten" << 1000 << 4;
        QTest::newRow("slider 1, repeat emptied") << 1 << "" << 10000 << 4;
    }
    void saveAppliesToTheBot()
    {
        QFETCH(int, slider);
        QFETCH(QString, roomRepeat);
        QFETCH(int, sendPMInterval);
        QFETCH(int, roomRepeatCopy);
        storeBuiltIn({ { "AdvMode/RoomRepeat", "4" }, { "General/StartInAdv", "0" },
            { "AdvMode/RoomList", "India:1,Programming," }, { "AdvMode/10Msg", "Visit us," } });
        BotController bot;
        // startUp, then StartStop, leaves the bot running with the room-post timer at the stored
        // repeat of 4, as the next line checks.
        bot.startUp();
        bot.StartStop();
        QCOMPARE(bot.timers()->tmrRoomPost()->Interval(), 4.0f);

        // The Rig works over the bot's own keeper, so a save reaches the running bot through that
        // keeper and not through the Rig's own.
        Rig rig(bot.keeper());
        QVERIFY(rig.open(2));
        rig.child<QSlider>("HSSpeed")->setValue(slider);
        rig.child<QCheckBox>("chkStartInAdv")->setChecked(true);
        rig.textBox("txtRoomRepeat")->setText(roomRepeat);
        // Every room and every default message deleted.
        for (const QString &name : { QStringLiteral("lstRooms"), QStringLiteral("lstMsg") }) {
            // Row 0 is clicked before each press because Delete removes only the selected item;
            // the loop ends when the list is empty.
            while (rig.list(name)->count() > 0) {
                clickOnRow(rig.list(name), 0);
                pressOn(rig.button(name == "lstRooms" ? "cmdDeleteRoom" : "cmdDeleteMsg"));
            }
        }
        pressOn(rig.button("cmdSave"));

        QCOMPARE(bot.timers()->tmrSendPM()->interval(), sendPMInterval);
        QCOMPARE(modSettings::ReadSetting("AdvMode", "RoomRepeat"), roomRepeat);
        QCOMPARE(bot.keeper()->settings().RoomRepeat, qint16(roomRepeatCopy));
        QCOMPARE(bot.timers()->tmrRoomPost()->Interval(), float(roomRepeatCopy));
        QCOMPARE(bot.keeper()->settings().RoomList, QStringList());
        QCOMPARE(bot.keeper()->settings().DefaultMessages, QStringList());
        QCOMPARE(modSettings::ReadSetting("AdvMode", "RoomList"), QString());
        QCOMPARE(modSettings::ReadSetting("AdvMode", "10Msg"), QString());
        // Start in Room Post Mode waits for the next start.
        QCOMPARE(modSettings::ReadSetting("General", "StartInAdv"), "1");
        QCOMPARE(bot.keeper()->settings().StartInAdv, true);
        // The bot is still in mode 1 and still running, although the saved setting already reads
        // true.
        QCOMPARE(bot.BotMode(), 1);
        QVERIFY(bot.BotRunning());
        QVERIFY(rig.gone());
    }

private:
    // One temporary folder for the whole test object; init() numbers the store files inside it
    // through m_stores.
    QTemporaryDir m_folder;
    int m_stores = 0;
};

QTEST_MAIN(tst_frmSettings)
#include "tst_frmSettings.moc"
