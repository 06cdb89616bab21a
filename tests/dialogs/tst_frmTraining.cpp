/*
 * Tests for the training dialog. Each test fills the shared training table, opens the dialog
 * through Rig, drives its buttons, boxes, list and filter with real mouse and key events, and then
 * checks the dialog's state, the four edit boxes, the visible rows, the in-memory table and, after
 * a close, the data files. Table entries are written as "message|response1|response2|response3"
 * and list rows as "message|response1". init gives every test a fresh data folder and its own
 * settings file, so sizes, tables and files never carry over from one test to the next.
 */
#include "dialogs/frmTraining.h"

#include "controls/command.h"
#include "dialogs/helplink.h"
#include "settings/botsettings.h"
#include "settings/modsettings.h"
#include "training/trainingstore.h"
#include "training/unansweredfile.h"
#include "tests/support/modalanswerer.h"
#include "tests/support/urlcatcher.h"
#include "trainingrig.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>

#include <memory>

namespace {

// Four fields per entry. Only apple has Response2 and Response3, so tests can tell whether a save
// kept or changed them; banana and cherry have empty third and fourth fields.
const QStringList Fruit = { "apple|red|r2a|r3a", "banana|yellow||", "cherry|dark red||" };
// What the four edit boxes hold in Browsing, in the order message, Response1, Response2,
// Response3.
const QStringList NoBoxes = { "", "", "", "" };

// The settings the dialogs are handed: the default response.
const BotSettings &testSettings()
{
    static const BotSettings settings = [] {
        BotSettings s;
        s.DefaultResponse = QStringLiteral("I do not know.");
        return s;
    }();
    return settings;
}

// An open training dialog with its controls.
struct Rig : DialogRig<frmTraining>
{
    // The dialog's list. Its model gives the visible rows, which can be narrowed by the filter.
    QTreeView *lstTraining;
    QLineEdit *txtFilter;
    // Index 0 is the message box and 1 to 3 are Response1 to Response3. run's msg, r1, r2 and r3
    // verbs rely on this order.
    QLineEdit *boxes[4];
    // Add is pressed with a click, while Edit, Save and Delete are pressed with a button press,
    // matching the events each button acts on.
    Command *cmdAdd, *cmdEdit, *cmdSave, *cmdDelete, *cmdClose;

    // Every control is looked up by its object name. A name the dialog lacks leaves a null
    // pointer, and appearance checks for that with QVERIFY.
    explicit Rig(QWidget *parent = nullptr)
        : DialogRig(modDatabase::currentStore(), testSettings(), parent)
    {
        lstTraining = child<QTreeView>("lstTraining");
        txtFilter = child<QLineEdit>("txtFilter");
        // The name order fixes which box each index in boxes stands for.
        const char *names[] = { "txtMessage", "txtResponse1", "txtResponse2", "txtResponse3" };
        for (int i = 0; i < 4; ++i)
            boxes[i] = child<QLineEdit>(names[i]);
        cmdAdd = child<Command>("cmdAdd");
        cmdEdit = child<Command>("cmdEdit");
        cmdSave = child<Command>("cmdSave");
        cmdDelete = child<Command>("cmdDelete");
        cmdClose = child<Command>("cmdClose");
    }

    // Column 0 of a row in the list's model, which may be the filtered model, so row numbers count
    // visible rows only.
    QModelIndex rowIndex(int row) const { return lstTraining->model()->index(row, 0); }
    // Only the message and Response1 columns go into each string. A change to Response2 or
    // Response3 alone therefore leaves rows() unchanged; the row "Edit, change Response2 only"
    // depends on this.
    QStringList rows() const
    {
        const QAbstractItemModel *model = lstTraining->model();
        QStringList out;
        for (int r = 0; r < model->rowCount(); ++r)
            out << model->index(r, 0).data().toString() + '|'
                    + model->index(r, 1).data().toString();
        return out;
    }
    // Counts whole selected rows, not the current index. After a delete the current index can
    // remain while the selection is empty.
    int selectedRows() const { return int(lstTraining->selectionModel()->selectedRows().size()); }
    QStringList boxTexts() const
    {
        QStringList out;
        for (const QLineEdit *box : boxes)
            out << box->text();
        return out;
    }
    // Anything other than Editing is reported as "Browsing", so the tests only tell those two
    // states apart.
    QString state() const
    {
        return dialog->editState() == frmTraining::EditState::Editing ? "Editing" : "Browsing";
    }

    // A real mouse click on the row, unlike select:N, which only sets the current index. Some
    // cases differ on exactly this, for example Delete after a click against Edit after a select.
    void clickRow(int row) { clickOnRow(lstTraining, row); }
    // A click beside the rows, where there is no row.
    void clickBesideRows()
    {
        // The point is 5 pixels from the left and 3 above the bottom of the viewport. With the few
        // rows these tests load, nothing is drawn there, so the click lands on empty list space.
        QWidget *viewport = lstTraining->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(5, viewport->height() - 3));
    }

    // Actions separated by ";": add, edit, save, delete (each with the left button), click
    // (beside the rows), click:N (on row N), select:N (without a click), msg:, r1:, r2:, r3:
    // (type into a box after emptying it), filter: (type into the filter box after emptying
    // it), right:NAME (a right-button press on a button).
    void run(const QString &script)
    {
        // Empty pieces are skipped, so "" runs nothing and a trailing ";" is harmless. A ";" can
        // never be part of typed text.
        for (const QString &action : script.split(';', Qt::SkipEmptyParts)) {
            // The verb is the text before the first colon; "click" and "click:" both give the verb
            // "click".
            const QString verb = action.section(':', 0, 0);
            // The argument is everything after the first colon, colons included. For example,
            // "r1:Sunny in here, as always :)" types the whole sentence with its ":)".
            const QString arg = action.section(':', 1);
            // Order matters in this chain. "right" must be tested before the startsWith('r')
            // branch, which otherwise would take it as a response box. An empty argument to click
            // means a click beside the rows, and a number means a click on that row.
            if (verb == "add")
                QTest::mouseClick(cmdAdd, Qt::LeftButton);
            else if (verb == "edit")
                pressOn(cmdEdit);
            else if (verb == "save")
                pressOn(cmdSave);
            else if (verb == "delete")
                pressOn(cmdDelete);
            else if (verb == "click" && arg.isEmpty())
                clickBesideRows();
            else if (verb == "click")
                clickRow(arg.toInt());
            else if (verb == "select")
                lstTraining->setCurrentIndex(rowIndex(arg.toInt()));
            else if (verb == "filter")
                typeFilter(arg);
            else if (verb == "right")
                pressOn(child<Command>(arg.toLatin1().constData()), Qt::RightButton);
            else if (verb.startsWith('r') || verb == "msg")
                type(verb == "msg" ? 0 : verb.mid(1).toInt(), arg);
            else
                QFAIL(qPrintable("unknown action " + action));
        }
    }

    // Empties the filter box before typing, so each filter action replaces the filter instead of
    // adding to it. "filter:" just empties it.
    void typeFilter(const QString &text)
    {
        txtFilter->selectAll();
        QTest::keyClick(txtFilter, Qt::Key_Delete);
        QTest::keyClicks(txtFilter, text);
    }

    // box is 0 for the message and 1 to 3 for the responses. An "r" with no digit gives toInt() of
    // "", which is 0, and so also targets the message box.
    void type(int box, const QString &text)
    {
        QLineEdit *edit = boxes[box];
        // In Browsing the boxes are disabled. Typing is then silently skipped rather than failed,
        // which lets scripts such as "select:0;msg:x;save" show that nothing changes.
        if (!edit->isEnabled())
            return; // nothing can be typed into it
        // Select-all followed by Delete empties the box, so "msg:" with no text leaves it empty.
        // The typed keys then go through the box's own length limit.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
};

} // namespace

class tst_frmTraining : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // In test mode QStandardPaths gives locations of their own, so the test run keeps away from
    // the user's real standard locations.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init();
    // The settings store is pointed away from the temporary file and the training data is dropped,
    // so the next init starts from nothing.
    void cleanup()
    {
        modSettings::useStoreFile(QString());
        m_data.reset();
    }

    void appearance();
    void columnWidths_data();
    void columnWidths();
    void actions_data();
    void actions();
    void editingFocusesTheMessage();
    void longTextsStayWhole();
    void savedChangesReachLookupsAtOnce();
    void aDeleteInAnotherOpenDialogKeepsRowsOnTheirEntries();
    void entriesAppendedElsewhereGetNoRow();
    void anEditShowsInEveryOpenDialog();
    void aSecondDeleteTakesNoNeighbour();
    void filter_data();
    void filter();
    void actionsWithAFilter_data();
    void actionsWithAFilter();
    void longTextsShowWholeInATooltip();
    void columnsCanBeWidened();
    void growsFromItsDesignSize();
    void keepsItsSize_data();
    void keepsItsSize();
    void closeWritesTheTable_data();
    void closeWritesTheTable();
    void escapeDoesNotClose();
    void closeShowsTheMainWindow();
    void failedWriteAsksRetryOrClose_data();
    void failedWriteAsksRetryOrClose();
    void retryWritesOnceTheObstacleIsGone();
    void helpLink();
    void impactShowsBeforeSave_data();
    void impactShowsBeforeSave();
    void askTheBot_data();
    void askTheBot();

private:
    // Recreated in init for each test function. It provides the data folder and reading and
    // writing of its files such as Data.xml and Data.bak.
    std::unique_ptr<TrainingData> m_data;
    // The settings store, beside the data folder.
    QTemporaryDir m_storeFolder;
};

void tst_frmTraining::init()
{
    // If the data cannot be set up, QVERIFY fails init and Qt skips that test function.
    m_data = std::make_unique<TrainingData>();
    QVERIFY(m_data->isValid());
    // A store of this test's own: a size kept by one test does not open the next one's dialog.
    QFile::remove(m_storeFolder.filePath(QStringLiteral("settings.ini")));
    modSettings::useStoreFile(m_storeFolder.filePath(QStringLiteral("settings.ini")));
}

// Checks the static look: title, font, group boxes, the list's headers and columns, the filter
// above the list, each button's caption and colours, the labels tied to the boxes, and the help
// labels.
void tst_frmTraining::appearance()
{
    TrainingData::fill(Fruit);
    Rig rig;
    QVERIFY(rig.open());
    frmTraining &d = *rig.dialog;

    QCOMPARE(d.windowTitle(), "Conversation Training");
    // An empty list from toolWindowFaults means the dialog meets its tool-window checks, with a
    // size at least its design size.
    QCOMPARE(toolWindowFaults(&d, ToolWindowSize::AtLeastDesign), QStringList());
    QCOMPARE(d.font().family(), "Arial");
    QCOMPARE(d.font().pointSizeF(), 8.25);

    QVERIFY(rig.child<QGroupBox>("fTraining"));
    QVERIFY(rig.child<QGroupBox>("fEdit"));
    QVERIFY(rig.lstTraining->parentWidget() == rig.child<QGroupBox>("fTraining"));
    const QAbstractItemModel *model = rig.lstTraining->model();
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), "Message");
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), "Response1");
    QVERIFY(!rig.lstTraining->rootIsDecorated());
    QCOMPARE(rig.rows(), QStringList({ "apple|red", "banana|yellow", "cherry|dark red" }));
    QCOMPARE(rig.selectedRows(), 0);
    // The filter box stands above the list, empty.
    QVERIFY(rig.txtFilter);
    QVERIFY(rig.txtFilter->text().isEmpty());
    QVERIFY(rig.txtFilter->geometry().bottom() < rig.lstTraining->geometry().top());

    // Buttons: caption, face end colour; all MS Sans Serif 8.25 with a grey border end.
    const struct
    {
        Command *button;
        const char *caption;
        quint32 faceEnd;
    } buttons[] = {
        { rig.cmdDelete, "Delete", Command::LightRed },
        { rig.cmdEdit, "Edit", Command::LightRed },
        { rig.cmdAdd, "Add", Command::LightRed },
        { rig.cmdSave, "Save", Command::LightRed },
        { rig.cmdClose, "Close", Command::LightBlue },
    };
    // The button is checked for null first, with its caption as the message, so a missing button
    // names itself instead of crashing the later calls.
    for (const auto &b : buttons) {
        QVERIFY2(b.button, b.caption);
        QCOMPARE(b.button->Caption(), b.caption);
        QCOMPARE(b.button->GradientEndColor(), b.faceEnd);
        QCOMPARE(b.button->BorderEndColor(), Command::Grey);
        QCOMPARE(b.button->font().family(), "MS Sans Serif");
        QCOMPARE(b.button->font().pointSizeF(), 8.25);
    }
    // Delete, Edit and Add from left to right below the list.
    QVERIFY(rig.cmdDelete->x() < rig.cmdEdit->x() && rig.cmdEdit->x() < rig.cmdAdd->x());
    QVERIFY(rig.cmdAdd->y() > rig.lstTraining->geometry().bottom());

    const char *labels[] = { "Incoming Message :", "Response 1 :", "Response 2 :", "Response 3 :" };
    for (int i = 0; i < 4; ++i) {
        QVERIFY(rig.boxes[i]);
        // 255 is the limit that longTextsStayWhole depends on: typed text is cut there, while
        // loaded text is not.
        QCOMPARE(rig.boxes[i]->maxLength(), 255);
        // The labels are matched by position among the frame's QLabel children, so label i must
        // come i-th. value(i) returns null when there are too few, and QVERIFY(label) then fails
        // cleanly.
        auto *label = qobject_cast<QLabel *>(
            rig.boxes[i]->parentWidget()->findChildren<QLabel *>().value(i));
        QVERIFY(label);
        QCOMPARE(label->text(), labels[i]);
        QCOMPARE(label->buddy(), rig.boxes[i]);
    }

    auto *lblHelp = rig.child<QLabel>("lblHelp");
    auto *lblHelpTitle = rig.child<QLabel>("lblHelpTitle");
    QVERIFY(lblHelp && lblHelpTitle);
    QCOMPARE(lblHelp->text(), "?");
    QCOMPARE(lblHelp->font().family(), "Arial Black");
    QCOMPARE(lblHelpTitle->text(), "Need Help ?");
    QVERIFY(lblHelpTitle->font().bold());
    QVERIFY(lblHelp->x() < rig.cmdClose->x());
}

// Each row pairs a list width in pixels with the column width it must give. The numbers agree with
// 15 twips to a pixel. For example, 101 pixels is 1515 twips; half is 757.5, cut to 757; less 50
// is 707; and 707 / 15 = 47.1, which rounds to 47. For 7 pixels, 105 / 2 = 52, less 50 is 2 twips,
// which rounds to 0.
void tst_frmTraining::columnWidths_data()
{
    QTest::addColumn<int>("listWidth");
    QTest::addColumn<int>("columnWidth");
    // Half the width in twips with the fraction dropped, less 50 twips, to the nearest pixel.
    QTest::newRow("342 pixels: 2515 twips") << 342 << 168;
    QTest::newRow("300 pixels: 2200 twips") << 300 << 147;
    QTest::newRow("101 pixels: 757.5 becomes 757, 707 twips") << 101 << 47;
    QTest::newRow("7 pixels: nothing left") << 7 << 0;
}

// First the pure calculation is checked, then that a freshly built dialog gives both visible
// columns that width for its actual list width.
void tst_frmTraining::columnWidths()
{
    QFETCH(int, listWidth);
    QFETCH(int, columnWidth);
    QCOMPARE(frmTraining::columnWidthFor(listWidth), columnWidth);

    Rig rig;
    const int expected = frmTraining::columnWidthFor(rig.lstTraining->width());
    QCOMPARE(rig.lstTraining->columnWidth(0), expected);
    QCOMPARE(rig.lstTraining->columnWidth(1), expected);
}

// Each row gives the starting table, a run script, and the expected state, box texts, visible rows
// and whole table. The table includes entries that have no message: Add puts an empty "|||" entry
// into the table at once, before any row appears.
void tst_frmTraining::actions_data()
{
    QTest::addColumn<QStringList>("initial");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("table");

    const QStringList fruitRows = { "apple|red", "banana|yellow", "cherry|dark red" };
    // Copies the first list and appends the second, to write expected tables as Fruit plus new
    // entries.
    auto plus = [](QStringList list, const QStringList &more) { return list + more; };

    // clang-format off
    QTest::newRow("opens in Browsing")
        << Fruit << "" << "Browsing" << NoBoxes << fruitRows << Fruit;
    QTest::newRow("Save cannot be pressed before Add or Edit")
        << Fruit << "select:0;msg:x;save" << "Browsing" << NoBoxes << fruitRows << Fruit;

    QTest::newRow("Browsing, Add: an empty entry at once, no row yet")
        << Fruit << "add" << "Editing" << NoBoxes << fruitRows << plus(Fruit, { "|||" });
    QTest::newRow("Editing, Add: one more entry, the earlier one stays")
        << Fruit << "add;msg:first;add"
        << "Editing" << QStringList({ "first", "", "", "" }) << fruitRows
        << plus(Fruit, { "|||", "|||" });
    QTest::newRow("Add, type, Save: a new last row")
        << Fruit << "add;msg:date;r1:brown;r3:sweet;save"
        << "Browsing" << NoBoxes << plus(fruitRows, { "date|brown" })
        << plus(Fruit, { "date|brown||sweet" });
    QTest::newRow("Add twice, Save: the second entry takes the texts")
        << Fruit << "add;add;msg:x;save"
        << "Browsing" << NoBoxes << plus(fruitRows, { "x|" }) << plus(Fruit, { "|||", "x|||" });
    QTest::newRow("texts are taken unchanged")
        << Fruit << "add;msg:  two  spaces ;r1: ;save"
        << "Browsing" << NoBoxes << plus(fruitRows, { "  two  spaces | " })
        << plus(Fruit, { "  two  spaces | ||" });
    QTest::newRow("the same message twice is no obstacle")
        << Fruit << "add;msg:apple;r1:green;save"
        << "Browsing" << NoBoxes << plus(fruitRows, { "apple|green" })
        << plus(Fruit, { "apple|green||" });
    // Edit and Delete run first on the empty table to show that they do nothing without rows; only
    // then does Add build the first entry.
    QTest::newRow("empty table: Add, type, Save make the first row")
        << QStringList() << "edit;delete;add;msg:hi;r1:hello;save"
        << "Browsing" << NoBoxes << QStringList({ "hi|hello" }) << QStringList({ "hi|hello||" });

    QTest::newRow("Edit without a selected row does nothing")
        << Fruit << "edit" << "Browsing" << NoBoxes << fruitRows << Fruit;
    QTest::newRow("Browsing, Edit: the boxes show the entry")
        << Fruit << "select:0;edit"
        << "Editing" << QStringList({ "apple", "red", "r2a", "r3a" }) << fruitRows << Fruit;
    // Selecting another row and pressing Edit drops the typed "zzz" and loads cherry. The table
    // stays unchanged.
    QTest::newRow("Editing, Edit another row")
        << Fruit << "select:0;edit;msg:zzz;select:2;edit"
        << "Editing" << QStringList({ "cherry", "dark red", "", "" }) << fruitRows << Fruit;
    // Add while editing banana leaves the boxes filled. The new entry then takes banana's texts on
    // Save, and banana itself stays as it was.
    QTest::newRow("Editing, Add: the edit is left, the boxes keep their texts")
        << Fruit << "select:1;edit;add;save"
        << "Browsing" << NoBoxes << plus(fruitRows, { "banana|yellow" })
        << plus(Fruit, { "banana|yellow||" });
    QTest::newRow("Edit, Save: the row shows the new texts")
        << Fruit << "select:1;edit;msg:blueberry;r1:blue;save"
        << "Browsing" << NoBoxes
        << QStringList({ "apple|red", "blueberry|blue", "cherry|dark red" })
        << QStringList({ "apple|red|r2a|r3a", "blueberry|blue||", "cherry|dark red||" });
    QTest::newRow("Edit, change Response2 only: the row looks the same")
        << Fruit << "select:0;edit;r2:new;save"
        << "Browsing" << NoBoxes << fruitRows
        << QStringList({ "apple|red|new|r3a", "banana|yellow||", "cherry|dark red||" });

    QTest::newRow("Editing, click in the list: the edit is abandoned")
        << Fruit << "select:1;edit;msg:zzz;click"
        << "Browsing" << NoBoxes << fruitRows << Fruit;
    QTest::newRow("a click on a row abandons the edit and shows nothing")
        << Fruit << "select:1;edit;msg:zzz;click:2"
        << "Browsing" << NoBoxes << fruitRows << Fruit;
    // The empty entry made by Add stays in the table, but the typed "lost" never reaches it and it
    // gets no row.
    QTest::newRow("Add, click in the list: the entry stays, empty")
        << Fruit << "add;msg:lost;click"
        << "Browsing" << NoBoxes << fruitRows << plus(Fruit, { "|||" });
    QTest::newRow("Browsing, click in the list")
        << Fruit << "click:0" << "Browsing" << NoBoxes << fruitRows << Fruit;

    QTest::newRow("Delete the selected row")
        << Fruit << "click:1;delete" << "Browsing" << NoBoxes
        << QStringList({ "apple|red", "cherry|dark red" })
        << QStringList({ "apple|red|r2a|r3a", "cherry|dark red||" });
    QTest::newRow("Delete without a selected row does nothing")
        << Fruit << "delete" << "Browsing" << NoBoxes << fruitRows << Fruit;
    QTest::newRow("Delete the only row")
        << QStringList({ "only|one||" }) << "click:0;delete"
        << "Browsing" << NoBoxes << QStringList() << QStringList();
    // After apple is deleted, visible row 1 is cherry. Edit and Save must write into cherry, not
    // into whatever entry now has apple's old position.
    QTest::newRow("rows stay on their entries after a delete before them")
        << Fruit << "click:0;delete;select:1;edit;r1:black;save"
        << "Browsing" << NoBoxes << QStringList({ "banana|yellow", "cherry|black" })
        << QStringList({ "banana|yellow||", "cherry|black||" });

    // Delete during an edit: Save writes into the entry whose edit began, or nowhere.
    QTest::newRow("Edit, Delete that entry, Save: nothing is written")
        << Fruit << "select:1;edit;msg:zzz;delete;save"
        << "Browsing" << NoBoxes << QStringList({ "apple|red", "cherry|dark red" })
        << QStringList({ "apple|red|r2a|r3a", "cherry|dark red||" });
    QTest::newRow("Edit, Delete an earlier entry, Save: the edited entry takes the texts")
        << Fruit << "select:2;edit;r1:black;select:0;delete;save"
        << "Browsing" << NoBoxes << QStringList({ "banana|yellow", "cherry|black" })
        << QStringList({ "banana|yellow||", "cherry|black||" });
    QTest::newRow("Edit, Delete a later entry, Save")
        << Fruit << "select:0;edit;msg:apricot;select:2;delete;save"
        << "Browsing" << NoBoxes << QStringList({ "apricot|red", "banana|yellow" })
        << QStringList({ "apricot|red|r2a|r3a", "banana|yellow||" });
    // Add makes entry 3. Deleting apple moves it to position 2, yet Save still finds it, so "new"
    // goes into the added entry.
    QTest::newRow("Add, Delete an earlier entry, Save: the new entry takes the texts")
        << Fruit << "add;msg:new;select:0;delete;save"
        << "Browsing" << NoBoxes << QStringList({ "banana|yellow", "cherry|dark red", "new|" })
        << QStringList({ "banana|yellow||", "cherry|dark red||", "new|||" });
    // The edited entry is deleted, so the next Add starts a fresh entry while banana's Response1
    // "yellow" is still in its box. Only the message is retyped, which gives "x|yellow||".
    QTest::newRow("Edit, Delete that entry, Add, Save: the new entry takes the boxes' texts")
        << Fruit << "select:1;edit;delete;add;msg:x;save"
        << "Browsing" << NoBoxes << QStringList({ "apple|red", "cherry|dark red", "x|yellow" })
        << QStringList({ "apple|red|r2a|r3a", "cherry|dark red||", "x|yellow||" });

    // Each button acts on its own event: MouseDown comes for any mouse button, Click only for
    // the left one.
    QTest::newRow("Edit acts on a right-button press")
        << Fruit << "select:2;right:cmdEdit"
        << "Editing" << QStringList({ "cherry", "dark red", "", "" }) << fruitRows << Fruit;
    QTest::newRow("Save acts on a right-button press")
        << Fruit << "select:2;edit;r2:ripe;right:cmdSave"
        << "Browsing" << NoBoxes << fruitRows
        << QStringList({ "apple|red|r2a|r3a", "banana|yellow||", "cherry|dark red|ripe|" });
    QTest::newRow("Delete acts on a right-button press")
        << Fruit << "select:2;right:cmdDelete"
        << "Browsing" << NoBoxes << QStringList({ "apple|red", "banana|yellow" })
        << QStringList({ "apple|red|r2a|r3a", "banana|yellow||" });
    QTest::newRow("Add takes no right-button press")
        << Fruit << "right:cmdAdd" << "Browsing" << NoBoxes << fruitRows << Fruit;
    // clang-format on
}

// Runs one actions_data row on a freshly opened dialog. Afterwards, every label in the edit frame,
// all four boxes and Save must be enabled exactly when the state is Editing.
void tst_frmTraining::actions()
{
    QFETCH(QStringList, initial);
    QFETCH(QString, script);
    TrainingData::fill(initial);
    Rig rig;
    QVERIFY(rig.open());

    rig.run(script);

    QTEST(rig.state(), "state");
    QTEST(rig.boxTexts(), "boxes");
    QTEST(rig.rows(), "rows");
    QTEST(TrainingData::table(), "table");
    // The edit frame follows the state: labels, boxes and Save.
    const bool editing = rig.state() == "Editing";
    for (QLabel *label : rig.child<QGroupBox>("fEdit")->findChildren<QLabel *>())
        QCOMPARE(label->isEnabled(), editing);
    for (QLineEdit *box : rig.boxes)
        QCOMPARE(box->isEnabled(), editing);
    QCOMPARE(rig.cmdSave->isEnabled(), editing);
}

// Add and Edit put the keyboard focus in the message box. QTRY_COMPARE waits because the focus can
// arrive through the event loop. The click in between leaves Editing, so the last Edit must move
// the focus again.
void tst_frmTraining::editingFocusesTheMessage()
{
    TrainingData::fill(Fruit);
    Rig rig;
    QVERIFY(rig.open());
    rig.run("add");
    QTRY_COMPARE(QApplication::focusWidget(), rig.boxes[0]);
    rig.run("click;select:1");
    QVERIFY(QApplication::focusWidget() != rig.boxes[0]);
    rig.run("edit");
    QTRY_COMPARE(QApplication::focusWidget(), rig.boxes[0]);
}

// Only Response2 is typed, so the loaded 300- and 400-character texts go back untouched even
// though they are longer than the 255 a box accepts for typing.
void tst_frmTraining::longTextsStayWhole()
{
    const QString longMessage = QString(300, 'm');
    TrainingData::fill({ longMessage + "|" + QString(400, 'r') + "||" });
    Rig rig;
    QVERIFY(rig.open());

    // Edit and Save of a loaded text longer than can be typed keep it whole.
    rig.run("select:0;edit;r2:two;save");
    QCOMPARE(
        TrainingData::table(), QStringList({ longMessage + "|" + QString(400, 'r') + "|two|" }));

    // Typing stops at 255 characters.
    rig.run("add;msg:" + QString(300, 'x') + ";save");
    QCOMPARE(TrainingData::table().last(), QString(255, 'x') + "|||");
}

// The lookup reads the shared store. Typing alone leaves "yellow", and right after Save the new
// text is found without a close or reload.
void tst_frmTraining::savedChangesReachLookupsAtOnce()
{
    TrainingData::fill(Fruit);
    Rig rig;
    QVERIFY(rig.open());
    rig.run("select:1;edit;r1:curved and yellow");
    QCOMPARE(modDatabase::FindResponse("banana", "Response1"), "yellow");
    rig.run("save");
    QCOMPARE(modDatabase::FindResponse("banana", "Response1"), "curved and yellow");
}

// Two dialogs share one store. A delete in the first shifts the entries, and the second's row for
// cherry must still save into cherry. Later, the entry being edited in the second is deleted by
// the first, so the second's Save writes nothing.
void tst_frmTraining::aDeleteInAnotherOpenDialogKeepsRowsOnTheirEntries()
{
    TrainingData::fill(Fruit);
    Rig first;
    Rig second;
    QVERIFY(first.open());
    second.run("select:2;edit;r1:black");
    first.run("click:0;delete");

    QCOMPARE(second.rows(), QStringList({ "banana|yellow", "cherry|dark red" }));
    second.run("save");
    QCOMPARE(TrainingData::table(), QStringList({ "banana|yellow||", "cherry|black||" }));
    QCOMPARE(second.rows(), QStringList({ "banana|yellow", "cherry|black" }));

    // The entry under edit in one dialog deleted in the other: its Save writes nothing.
    second.run("select:0;edit;msg:zzz");
    first.run("click:0;delete");
    second.run("save");
    QCOMPARE(TrainingData::table(), QStringList({ "cherry|black||" }));
    QCOMPARE(second.rows(), QStringList({ "cherry|black" }));
}

// The second fill places its entry after Add's empty entry, as table().mid(3) shows. Save still
// writes "mine" into the entry Add made, and only that entry gets a row in this dialog. Closing
// writes both to the file in table order.
void tst_frmTraining::entriesAppendedElsewhereGetNoRow()
{
    TrainingData::fill(Fruit);
    Rig rig;
    QVERIFY(rig.open());
    rig.run("add;msg:mine");
    TrainingData::fill({ "trained elsewhere|yes||" });
    rig.run("save");

    QCOMPARE(rig.rows(), QStringList({ "apple|red", "banana|yellow", "cherry|dark red", "mine|" }));
    QCOMPARE(TrainingData::table().mid(3), QStringList({ "mine|||", "trained elsewhere|yes||" }));

    // Closing writes the table to the data file, and readBack reads that file back.
    rig.dialog->close();
    QCOMPARE(TrainingData::readBack(),
        QStringList({ "apple|red|r2a|r3a", "banana|yellow||", "cherry|dark red||", "mine|||",
            "trained elsewhere|yes||" }));
}

// An edit saved in one dialog changes the matching row in the other at once. An entry added in one
// dialog is not shown in the other, which keeps its three rows.
void tst_frmTraining::anEditShowsInEveryOpenDialog()
{
    TrainingData::fill(Fruit);
    Rig first;
    Rig second;
    QVERIFY(first.open());
    first.run("select:1;edit;msg:blueberry;r1:blue;save");
    QCOMPARE(second.rows(), QStringList({ "apple|red", "blueberry|blue", "cherry|dark red" }));
    // An entry added and saved in one dialog is that dialog's new row only.
    first.run("add;msg:date;r1:brown;save");
    QCOMPARE(first.rows().last(), "date|brown");
    QCOMPARE(second.rows().size(), 3);
}

// After a delete, no row is selected in either dialog, so a second Delete in either one removes
// nothing instead of taking the row that moved into the deleted place.
void tst_frmTraining::aSecondDeleteTakesNoNeighbour()
{
    TrainingData::fill(Fruit);
    Rig rig;
    Rig other;
    QVERIFY(rig.open());
    other.run("select:1");
    rig.run("click:1;delete");
    // Nothing is selected after a delete, here or in the other dialog that showed the row.
    QCOMPARE(rig.selectedRows(), 0);
    QCOMPARE(other.selectedRows(), 0);
    rig.run("delete");
    other.run("delete");
    QCOMPARE(rig.rows(), QStringList({ "apple|red", "cherry|dark red" }));
    QCOMPARE(TrainingData::table(), QStringList({ "apple|red|r2a|r3a", "cherry|dark red||" }));

    // The last row too: its neighbour above stays.
    rig.run("click:1;delete;delete");
    QCOMPARE(TrainingData::table(), QStringList({ "apple|red|r2a|r3a" }));
    // Edit after a delete has nothing to open.
    rig.run("edit");
    QCOMPARE(rig.state(), "Browsing");
}

// Each row gives a filter text and the rows it must leave visible. Matching is a case-insensitive
// substring test over the message and all three responses, spaces included: "k r" matches inside
// "dark red", and "R3A" matches apple's third response.
void tst_frmTraining::filter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("rows");
    const QStringList all = { "apple|red", "banana|yellow", "cherry|dark red" };
    QTest::newRow("empty: every row") << "" << all;
    QTest::newRow("in a message") << "nan" << QStringList({ "banana|yellow" });
    QTest::newRow("in the first response")
        << "red" << QStringList({ "apple|red", "cherry|dark red" });
    QTest::newRow("in the third response, without regard to case")
        << "R3A" << QStringList({ "apple|red" });
    QTest::newRow("blanks count") << "k r" << QStringList({ "cherry|dark red" });
    QTest::newRow("nowhere") << "plum" << QStringList();
}

// Filtering narrows the visible rows only. Emptying the box brings back every row, and the table
// stays as it was loaded.
void tst_frmTraining::filter()
{
    QFETCH(QString, filter);
    TrainingData::fill(Fruit);
    Rig rig;
    QVERIFY(rig.open());
    rig.run("filter:" + filter);
    QTEST(rig.rows(), "rows");
    // Emptied again, the box gives back every row.
    rig.run("filter:");
    QCOMPARE(rig.rows(), QStringList({ "apple|red", "banana|yellow", "cherry|dark red" }));
    QCOMPARE(TrainingData::table(), Fruit);
}

// Scripts that start with a filter. row and select numbers count the narrowed rows: after
// "filter:r", row 0 is apple and row 1 is cherry.
void tst_frmTraining::actionsWithAFilter_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("table");

    // clang-format off
    QTest::newRow("opens in Browsing")
        << "filter:r" << "Browsing" << NoBoxes
        << QStringList({ "apple|red", "cherry|dark red" }) << Fruit;
    QTest::newRow("Edit acts on the selected row of the narrowed list")
        << "filter:r;select:1;edit" << "Editing"
        << QStringList({ "cherry", "dark red", "", "" })
        << QStringList({ "apple|red", "cherry|dark red" }) << Fruit;
    QTest::newRow("Delete takes the selected row's entry")
        << "filter:r;click:1;delete" << "Browsing" << NoBoxes << QStringList({ "apple|red" })
        << QStringList({ "apple|red|r2a|r3a", "banana|yellow||" });
    // After "filter:r", apple is deleted and nothing stays selected, so the second Delete leaves
    // cherry. Banana was filtered out all along and stays in the table.
    QTest::newRow("a second Delete takes nothing")
        << "filter:r;click:0;delete;delete" << "Browsing" << NoBoxes
        << QStringList({ "cherry|dark red" })
        << QStringList({ "banana|yellow||", "cherry|dark red||" });
    // banana is renamed to plum, which no longer contains "nan", so the list becomes empty while
    // the table keeps plum in banana's place.
    QTest::newRow("an edit that no longer matches leaves the list")
        << "filter:nan;select:0;edit;msg:plum;save" << "Browsing" << NoBoxes << QStringList()
        << QStringList({ "apple|red|r2a|r3a", "plum|yellow||", "cherry|dark red||" });
    QTest::newRow("Add, Save of a matching entry: a new row")
        << "filter:an;add;msg:mango;r1:sweet;save" << "Browsing" << NoBoxes
        << QStringList({ "banana|yellow", "mango|sweet" })
        << Fruit + QStringList({ "mango|sweet||" });
    // "kiwi" does not contain "an", so the saved entry is added to the table but no row appears
    // under the filter.
    QTest::newRow("Add, Save of an entry that does not match: no row")
        << "filter:an;add;msg:kiwi;save" << "Browsing" << NoBoxes
        << QStringList({ "banana|yellow" }) << Fruit + QStringList({ "kiwi|||" });
    QTest::newRow("a click in the list abandons the edit")
        << "filter:r;select:0;edit;msg:zzz;click:1" << "Browsing" << NoBoxes
        << QStringList({ "apple|red", "cherry|dark red" }) << Fruit;
    // The filter is typed while editing apple. The edit survives, and Save writes into apple even
    // though apple is no longer visible.
    QTest::newRow("typing a filter keeps the edit")
        << "select:0;edit;r2:new;filter:cherry;save" << "Browsing" << NoBoxes
        << QStringList({ "cherry|dark red" })
        << QStringList({ "apple|red|new|r3a", "banana|yellow||", "cherry|dark red||" });
    // clang-format on
}

// Same checks as actions, except the edit frame: only Save's enabled state is compared with the
// state.
void tst_frmTraining::actionsWithAFilter()
{
    QFETCH(QString, script);
    TrainingData::fill(Fruit);
    Rig rig;
    QVERIFY(rig.open());
    rig.run(script);
    QTEST(rig.state(), "state");
    QTEST(rig.boxTexts(), "boxes");
    QTEST(rig.rows(), "rows");
    QTEST(TrainingData::table(), "table");
    QCOMPARE(rig.cmdSave->isEnabled(), rig.state() == "Editing");
}

// The response mixes length with markup. Column 0's tooltip is the message. Column 1's joins the
// non-empty responses with newlines: the empty third response adds no line, so the tooltip is the
// response, "\n" and "second".
void tst_frmTraining::longTextsShowWholeInATooltip()
{
    const QString response = QString(300, 'r') + " <b>not bold</b> & end";
    TrainingData::fill({ "short|" + response + "|second|" });
    Rig rig;
    QVERIFY(rig.open());
    const QAbstractItemModel *model = rig.lstTraining->model();
    QCOMPARE(model->index(0, 0).data(Qt::ToolTipRole).toString(), "short");
    QCOMPARE(model->index(0, 1).data(Qt::ToolTipRole).toString(), response + "\nsecond");
    // Shown as it is, never as markup.
    const QString shown = FormParts::plainToolTip(response);
    QVERIFY(shown.contains("&lt;b&gt;not bold&lt;/b&gt; &amp; end"));
    QVERIFY(!shown.contains("<b>"));
}

// Interactive sections can be dragged wider by the user. A section resized in code keeps the new
// width.
void tst_frmTraining::columnsCanBeWidened()
{
    TrainingData::fill(Fruit);
    Rig rig;
    QVERIFY(rig.open());
    QHeaderView *header = rig.lstTraining->header();
    QCOMPARE(header->sectionResizeMode(0), QHeaderView::Interactive);
    QCOMPARE(header->sectionResizeMode(1), QHeaderView::Interactive);
    header->resizeSection(0, 250);
    QCOMPARE(rig.lstTraining->columnWidth(0), 250);
}

// Larger than the design size, the list takes the extra room and the controls keep their
// distances to the edges they belong to; from 900 pixels wide the list shows all four columns
// whole. Never smaller than the design size.
void tst_frmTraining::growsFromItsDesignSize()
{
    // Records the design geometry of the list, buttons, frames and the check panel, then grows the
    // dialog and compares each control with that geometry shifted or stretched by the growth.
    TrainingData::fill(Fruit);
    Rig rig;
    QVERIFY(rig.open());
    frmTraining &d = *rig.dialog;
    const QSize design = d.size();
    // The form of the design with Ask the bot and the change's impact beside it.
    QCOMPARE(design, QSize(716, 442));
    const QSize list = rig.lstTraining->size();
    const QRect add = rig.cmdAdd->geometry();
    const QRect close = rig.cmdClose->geometry();
    const QRect save = rig.cmdSave->geometry();
    const QRect response3 = rig.boxes[3]->geometry();
    auto *fEdit = rig.child<QGroupBox>("fEdit");
    const QRect edit = fEdit->geometry();

    auto *check = rig.child<QWidget>("fCheck");
    const QRect checkPanel = check->geometry();
    // The list's four columns whole from 900 pixels of its own form, the panel beside it.
    d.resize(900 + (design.width() - 378), 600);
    QTRY_COMPARE(d.size(), QSize(900 + (design.width() - 378), 600));
    const QSize grown = d.size() - design;
    QCOMPARE(rig.lstTraining->size(), list + grown);
    // adjusted(gw, 0, gw, gh) moves the panel right by the width growth and stretches only its
    // bottom, so the panel stays beside the list and grows in height.
    QCOMPARE(check->geometry(), checkPanel.adjusted(grown.width(), 0, grown.width(), grown.height()));
    QCOMPARE(rig.cmdAdd->geometry(), add.translated(grown.width(), grown.height()));
    QCOMPARE(rig.cmdClose->geometry(), close.translated(grown.width(), grown.height()));
    // The edit frame moves down by the height growth and widens to the right. Save, inside it,
    // only moves right, and the Response3 box only widens.
    QCOMPARE(fEdit->geometry(), edit.adjusted(0, grown.height(), grown.width(), grown.height()));
    QCOMPARE(rig.cmdSave->geometry(), save.translated(grown.width(), 0));
    QCOMPARE(rig.boxes[3]->geometry(), response3.adjusted(0, 0, grown.width(), 0));
    QVERIFY(rig.cmdAdd->mapTo(&d, QPoint(0, 0)).y() < fEdit->y());

    // Each of the four columns must be at least the width computed for the design list width of
    // 342, which is 168, and together they must fit in the viewport with no horizontal scrolling.
    int columns = 0;
    for (int column = 0; column < 4; ++column) {
        QVERIFY2(rig.lstTraining->columnWidth(column) >= frmTraining::columnWidthFor(342),
            qPrintable(QStringLiteral("column %1: %2 of %3")
                           .arg(column)
                           .arg(rig.lstTraining->columnWidth(column))
                           .arg(rig.lstTraining->viewport()->width())));
        columns += rig.lstTraining->columnWidth(column);
    }
    QVERIFY(columns <= rig.lstTraining->viewport()->width());
    QCOMPARE(rig.lstTraining->horizontalScrollBar()->maximum(), 0);

    // Back to the design size, the columns are the design's again.
    d.resize(design);
    QTRY_COMPARE(rig.lstTraining->size(), list);
    QCOMPARE(rig.lstTraining->columnWidth(0), frmTraining::columnWidthFor(list.width()));

    // A request smaller than the design size leaves the dialog at its design size.
    d.resize(200, 100);
    QCOMPARE(d.size(), design);
}

// The stored text is "WxH". A size that cannot be read is ignored, and each side is limited to at
// least the design size on its own, so "760x300" opens at 760x442.
void tst_frmTraining::keepsItsSize_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QSize>("opened");
    QTest::newRow("nothing stored: the design size") << QString() << QSize(716, 442);
    QTest::newRow("a larger size") << "800x520" << QSize(800, 520);
    QTest::newRow("smaller than the design: the design size") << "200x100" << QSize(716, 442);
    QTest::newRow("wider only") << "760x300" << QSize(760, 442);
    QTest::newRow("not a size") << "big" << QSize(716, 442);
}

// The size comes back from the store's "Window" section at the next opening; a close keeps it.
void tst_frmTraining::keepsItsSize()
{
    // The stored size is written only for rows that have one, so the "nothing stored" row reads an
    // empty store.
    QFETCH(QString, stored);
    QFETCH(QSize, opened);
    if (!stored.isEmpty())
        modSettings::WriteSetting("Window", "frmTrainingSize", stored);
    {
        Rig rig;
        QVERIFY(rig.open());
        QCOMPARE(rig.dialog->size(), opened);
        rig.dialog->resize(810, 650);
        QTRY_COMPARE(rig.dialog->size(), QSize(810, 650));
        pressOn(rig.cmdClose);
        // The close happens inside the block, so the first dialog is gone before the setting is
        // read and the second dialog opens.
        QVERIFY(rig.gone());
    }
    QCOMPARE(modSettings::ReadSetting("Window", "frmTrainingSize"), "810x650");
    Rig again;
    QVERIFY(again.open());
    QCOMPARE(again.dialog->size(), QSize(810, 650));
    // The list is 160 high at the design height and takes all of the extra height: 160 + 650 - 442
    // = 368.
    QCOMPARE(again.lstTraining->height(), 160 + 650 - 442);
}

// The same script is checked against three ways of closing: the Close button, the close box and
// reject. The rows without edits check that entries without a message, including ones holding only
// spaces, are never written to the file.
void tst_frmTraining::closeWritesTheTable_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("way");
    QTest::addColumn<QStringList>("readBack");

    // Delete banana, give cherry a new response, add date.
    const QString edits = "click:1;delete;select:1;edit;r1:black;save;add;msg:date;r1:brown;save";
    const QStringList edited = { "apple|red|r2a|r3a", "cherry|black||", "date|brown||" };
    QTest::newRow("Close") << edits << "cmdClose" << edited;
    QTest::newRow("close box") << edits << "close" << edited;
    QTest::newRow("reject") << edits << "reject" << edited;
    QTest::newRow("without a change") << QString() << "cmdClose" << Fruit;
    // An entry without a message is never written: Add leaves one until Save gives it texts.
    QTest::newRow("Add, Close: no empty entry") << "add"
                                                << "cmdClose" << Fruit;
    QTest::newRow("Add, close box: no empty entry") << "add"
                                                    << "close" << Fruit;
    QTest::newRow("Add, click, Close: the unsaved entry is dropped") << "add;msg:lost;click"
                                                                     << "cmdClose" << Fruit;
    QTest::newRow("an edit in progress is not saved") << "select:0;edit;msg:zzz"
                                                      << "close" << Fruit;
    QTest::newRow("an entry begun with Add and not saved is dropped") << "add;msg:zzz"
                                                                      << "close" << Fruit;
    QTest::newRow("Add twice, Close: neither is written") << "add;add"
                                                          << "cmdClose" << Fruit;
    QTest::newRow("Add, Save without a message: dropped") << "add;r1:orphan;save"
                                                          << "cmdClose" << Fruit;
    QTest::newRow("Add, Save with only spaces: dropped") << "add;msg:   ;r1:orphan;save"
                                                         << "cmdClose" << Fruit;
    QTest::newRow("an entry whose message is emptied and saved is dropped")
        << "select:1;edit;msg:;save"
        << "cmdClose" << QStringList({ Fruit[0], Fruit[2] });
    QTest::newRow("Add, Save, Add, Close: the saved one stays")
        << "add;msg:date;r1:brown;save;add"
        << "cmdClose" << Fruit + QStringList({ "date|brown||" });
    QTest::newRow("every row deleted") << "click:0;delete;click:0;delete;click:0;delete"
                                       << "cmdClose" << QStringList();
}

void tst_frmTraining::closeWritesTheTable()
{
    QFETCH(QString, script);
    QFETCH(QString, way);
    // Data.xml starts with a known content so the check after the close can show that it moved to
    // Data.bak, and that the older backup was replaced.
    m_data->write("Data.xml", "<XML>\r\n</XML>\r\n");
    m_data->write("Data.bak", "older backup");
    TrainingData::fill(Fruit);
    Rig rig;
    QVERIFY(rig.open());
    rig.run(script);
    // What the table holds once the entries without a message are gone.
    QStringList inMemory;
    for (const QString &row : TrainingData::table()) {
        if (!row.section('|', 0, 0).trimmed().isEmpty())
            inMemory.append(row);
    }

    if (way == "cmdClose")
        QTest::mouseClick(rig.cmdClose, Qt::LeftButton);
    else if (way == "close")
        QVERIFY(rig.dialog->close());
    else
        rig.dialog->reject();

    QVERIFY(!rig.dialog || !rig.dialog->isVisible());
    // The dialog deletes itself after closing; the guarded pointer in the rig turns null once that
    // happens.
    QTRY_VERIFY(!rig.dialog); // it deletes itself
    QCOMPARE(TrainingData::table(), inMemory); // nothing loaded back
    QCOMPARE(m_data->read("Data.bak"), QByteArray("<XML>\r\n</XML>\r\n"));
    QTEST(TrainingData::readBack(), "readBack");
}

// Escape in the message box and in the dialog leaves the dialog open and the edit untouched, and
// no data file is written.
void tst_frmTraining::escapeDoesNotClose()
{
    TrainingData::fill(Fruit);
    Rig rig;
    QVERIFY(rig.open());
    rig.run("select:0;edit;msg:kept");
    QTest::keyClick(rig.boxes[0], Qt::Key_Escape);
    QTest::keyClick(rig.dialog, Qt::Key_Escape);
    QVERIFY(rig.dialog && rig.dialog->isVisible());
    QCOMPARE(rig.state(), "Editing");
    QCOMPARE(rig.boxes[0]->text(), "kept");
    QVERIFY(!QFile::exists(m_data->filePath("Data.xml")));
}

// owner is never shown. The close box leaves it hidden, while a left click on Close shows it. A
// right-button press on Close does nothing, since Close acts only on a click.
void tst_frmTraining::closeShowsTheMainWindow()
{
    QWidget owner;
    {
        Rig rig(&owner);
        QVERIFY(rig.open());
        QVERIFY(rig.dialog->close()); // the close box: the owner stays hidden
        QVERIFY(!owner.isVisible());
    }
    Rig rig(&owner);
    QVERIFY(rig.open());
    pressOn(rig.cmdClose, Qt::RightButton); // Close takes only a click
    QVERIFY(rig.dialog->isVisible());
    QTest::mouseClick(rig.cmdClose, Qt::LeftButton);
    QVERIFY(!rig.dialog || !rig.dialog->isVisible());
    QVERIFY(owner.isVisible());
}

// Each row is a way of keeping the data file from being written, passed as an int and turned back
// into a WriteObstacle kind.
void tst_frmTraining::failedWriteAsksRetryOrClose_data()
{
    QTest::addColumn<int>("obstacle");
    QTest::newRow("full disk") << int(WriteObstacle::FullDisk);
    QTest::newRow("read-only folder") << int(WriteObstacle::ReadOnlyFolder);
    QTest::newRow("folder that cannot exist") << int(WriteObstacle::MissingFolder);
}

// Edits are made in memory, then writing is blocked and Close is clicked. The scripted answers
// press Retry and then Close. Each message box must carry the same buttons, icon, format, default
// and escape buttons, the native file path and the last save error.
void tst_frmTraining::failedWriteAsksRetryOrClose()
{
    QFETCH(int, obstacle);
    m_data->write("Data.xml", "previous");
    m_data->write("Data.bak", "older backup");
    QStringList many;
    for (int i = 0; i < 40; ++i)
        many << QStringLiteral("message number %1|its response %1||").arg(i);
    TrainingData::fill(many);
    Rig rig;
    QVERIFY(rig.open());
    rig.run("click:0;delete;add;msg:new;r1:entry;save");
    const QStringList edited = TrainingData::table();

    WriteObstacle block(WriteObstacle::Kind(obstacle), *m_data);
    // When the obstacle cannot be set up, as in the message about the read-only folder, the row is
    // skipped rather than failed.
    if (!block.put())
        QSKIP("this process can write into a read-only folder");
    const QString path = modDatabase::dataFolder() + "/Data.xml";
    {
        // Retry while the obstacle is still there asks again; Close closes without the file.
        ModalAnswerer script(
            { ModalAnswerer::press(QMessageBox::Retry), ModalAnswerer::press(QMessageBox::Close) });
        QTest::mouseClick(rig.cmdClose, Qt::LeftButton);
        QCOMPARE(script.seen().size(), 2);
        for (const ModalAnswerer::Seen &box : script.seen()) {
            QCOMPARE(box.buttons, QMessageBox::Retry | QMessageBox::Close);
            QCOMPARE(box.icon, QMessageBox::Warning);
            QCOMPARE(box.textFormat, Qt::PlainText);
            QCOMPARE(box.defaultButton, QMessageBox::Retry);
            QCOMPARE(box.escapeButton, QMessageBox::Close);
            QVERIFY2(box.text.contains(QDir::toNativeSeparators(path)), qPrintable(box.text));
            QVERIFY2(
                box.text.contains("Reason: " + modDatabase::lastSaveError()), qPrintable(box.text));
        }
        QVERIFY(!modDatabase::lastSaveError().isEmpty());
    }
    block.lift();

    // After the second answer the dialog closes without writing. Its edits remain in the table in
    // memory, and both files keep their earlier contents.
    QTRY_VERIFY(!rig.dialog);
    QCOMPARE(TrainingData::table(), edited);
    QCOMPARE(m_data->read("Data.xml"), QByteArray("previous"));
    QCOMPARE(m_data->read("Data.bak"), QByteArray("older backup"));
    // With the missing-folder obstacle the folder itself is gone while the obstacle stands, so the
    // file list is only compared for the other kinds.
    if (obstacle != WriteObstacle::MissingFolder)
        QCOMPARE(m_data->files(), QStringList({ "Data.bak", "Data.xml" }));
}

// The only answer lifts the obstacle before pressing Retry. The retried write then succeeds, only
// one box appears, and the earlier Data.xml becomes the backup.
void tst_frmTraining::retryWritesOnceTheObstacleIsGone()
{
    m_data->write("Data.xml", "previous");
    TrainingData::fill(Fruit);
    Rig rig;
    QVERIFY(rig.open());
    WriteObstacle block(WriteObstacle::MissingFolder, *m_data);
    QVERIFY(block.put());
    {
        ModalAnswerer script({ ModalAnswerer::press(QMessageBox::Retry, [&] { block.lift(); }) });
        QVERIFY(rig.dialog->close());
        QCOMPARE(script.seen().size(), 1);
    }
    QTRY_VERIFY(!rig.dialog);
    QCOMPARE(m_data->read("Data.bak"), QByteArray("previous"));
    QCOMPARE(TrainingData::readBack(), Fruit);
}

// The help title starts in the cold colour and turns hot on hover. It stays hot over a frame and
// goes back to cold over the dialog's own background. A click opens the local help file, which
// lies under the application's folder.
void tst_frmTraining::helpLink()
{
    Rig rig;
    QVERIFY(rig.open());
    auto *link = rig.child<QLabel>("lblHelpTitle");
    auto colour = [&] { return link->palette().color(QPalette::WindowText); };
    QCOMPARE(colour(), HelpLink::Cold);

    QTest::mouseMove(link, link->rect().center());
    QTRY_COMPARE(colour(), HelpLink::Hot);
    // Over a frame nothing changes; over the dialog's own background the link turns black.
    QWidget *frame = rig.child<QGroupBox>("fEdit");
    QTest::mouseMove(frame, QPoint(3, 3));
    QCOMPARE(colour(), HelpLink::Hot);
    QTest::mouseMove(rig.dialog, QPoint(rig.dialog->width() / 2, rig.dialog->height() - 3));
    QTRY_COMPARE(colour(), HelpLink::Cold);

    // Catches file URLs that would be opened, so the test sees the URL without starting a viewer.
    UrlCatcher catcher({ QStringLiteral("file") });
    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(catcher.urls, QList<QUrl>({ QUrl::fromLocalFile(HelpLink::helpFilePath()) }));
    QVERIFY(HelpLink::helpFilePath().startsWith(QCoreApplication::applicationDirPath() + "/"));
}

// Each row gives a script, the caption it must produce, and the affected rows as "message|answer
// before|answer after". The delete row only clicks row 2, and the caption then describes what
// deleting that entry would change.
void tst_frmTraining::impactShowsBeforeSave_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("the weather takes the name's first word")
        << "add;msg:what is the weather;r1:Sunny in here, as always :)"
        << "If saved, 1 known message answers differently:"
        << QStringList { "what is your name|I am Natterly.|Sunny in here, as always :)" };
    QTest::newRow("Mumbai takes the music's first word")
        << "add;msg:anyone here from Mumbai;r1:Not me, but I hear Mumbai is lovely!"
        << "If saved, 1 known message answers differently:"
        << QStringList {
               "any music suggestions|Try some jazz.|Not me, but I hear Mumbai is lovely!"
           };
    QTest::newRow("an entry no known message reaches") << "add;msg:goodbye;r1:Bye!"
                                                       << "If saved: Nothing changes."
                                                       << QStringList();
    QTest::newRow("the delete of the selected row")
        << "click:2" << "If the selected entry is deleted, 2 known messages answer differently:"
        << QStringList { "tell me your name|I am Natterly.|(the default response)",
               "what is your name|I am Natterly.|(the default response)" };
}

// Before Save, the known messages whose answer the change under edit alters, with the answers
// before and after; nothing is changed by looking.
void tst_frmTraining::impactShowsBeforeSave()
{
    // The known messages come from the unanswered file and, as the delete row shows, also from
    // trained messages. "what is your name" has no entry of its own, so it is answered through
    // another one; the row names describe which.
    QFETCH(QString, script);
    QFETCH(QString, caption);
    QFETCH(QStringList, rows);

    TrainingData::fill({ "hello|Hi there!", "music suggestions please|Try some jazz.",
        "tell me your name|I am Natterly." });
    UnansweredFile &unanswered = modDatabase::currentStore().unanswered();
    unanswered.append(QStringLiteral("what is your name"));
    unanswered.append(QStringLiteral("any music suggestions"));
    // The file is closed after appending, before the dialog opens, so the dialog sees both lines.
    unanswered.close();
    Rig rig;
    QVERIFY(rig.open());
    rig.run(script);

    auto *lblImpact = rig.child<QLabel>("lblImpact");
    auto *lstImpact = rig.child<QTreeWidget>("lstImpact");
    QVERIFY(lblImpact && lstImpact);
    // A caption in plain text shows typed messages and responses as they are, never as markup.
    QCOMPARE(lblImpact->textFormat(), Qt::PlainText);
    QCOMPARE(lblImpact->text(), caption);
    QStringList shown;
    for (int i = 0; i < lstImpact->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = lstImpact->topLevelItem(i);
        shown << item->text(0) + '|' + item->text(1) + '|' + item->text(2);
    }
    QCOMPARE(shown, rows);
    // Nothing is saved by looking.
    QCOMPARE(modDatabase::currentStore().table().findResponse(
                 QStringLiteral("what"), TrainingEntries::Response1),
        QString());
}

// Each row gives a question, the lines of the answer label, and the answer expected after that
// question is trained with "Now trained.". For "what is your name" the last two words "your name"
// match "tell me your name", and "<b>zzz</b>" fits nothing and gets the default.
void tst_frmTraining::askTheBot_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("afterSave");

    QTest::newRow("the whole message")
        << "Hello?" << QStringList { "Answer: Hi there!", "Found by: the whole message",
                           "Matched: hello" }
                    << "Hi there!";
    QTest::newRow("its last two words")
        << "what is your name"
        << QStringList { "Answer: I am Natterly.", "Found by: its last two words",
               "Matched: tell me your name" }
        << "Now trained.";
    QTest::newRow("the default")
        << "<b>zzz</b>" << QStringList { "Answer: I do not know.",
                               "Found by: nothing fits, the default response" }
                        << "Now trained.";
}

// The answer the bot would give now, how it was found and what matched, as plain text; an
// answer saved since shows at once.
void tst_frmTraining::askTheBot()
{
    // The label must be plain text, so the "<b>" in the last row is shown as typed.
    QFETCH(QString, typed);
    QFETCH(QStringList, lines);
    QFETCH(QString, afterSave);

    TrainingData::fill({ "hello|Hi there!", "tell me your name|I am Natterly." });
    Rig rig;
    QVERIFY(rig.open());
    auto *txtAsk = rig.child<QLineEdit>("txtAsk");
    auto *lblAsk = rig.child<QLabel>("lblAsk");
    QVERIFY(txtAsk && lblAsk);
    QCOMPARE(lblAsk->textFormat(), Qt::PlainText);
    QTest::keyClicks(txtAsk, typed);
    QCOMPARE(lblAsk->text().split('\n'), lines);

    // A saved entry answers at once (behind an older one that holds the message, it does not);
    // nothing was recorded as unanswered by asking.
    rig.run("add;msg:" + typed + ";r1:Now trained.;save");
    QCOMPARE(lblAsk->text().split('\n').constFirst(), "Answer: " + afterSave);
    QVERIFY(modDatabase::currentStore().unanswered().readLines().isEmpty());
}

QTEST_MAIN(tst_frmTraining)
#include "tst_frmTraining.moc"
