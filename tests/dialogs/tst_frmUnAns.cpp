/*
 * Exercises the unanswered-messages dialog through Qt Test, from the lines recorded in UnAns.dat
 * to what Train or closing leaves in the training table and files. Each test writes UnAns.dat
 * lines and training entries into the TrainingData held by the test object, then opens the dialog
 * through Rig and drives it with clicks, typing and button presses. Rig's readers flatten the
 * list, the suggestions and the impact panel into "a|b" strings so that one QCOMPARE checks a
 * whole panel. init builds a new TrainingData and points modSettings at a per-test settings file,
 * and cleanup releases both, so one test's files and stored window size never reach the next.
 * Message boxes the dialog raises modally are answered by scoped ModalAnswerer scripts.
 */
#include "dialogs/frmUnAns.h"

#include "controls/command.h"
#include "dialogs/helplink.h"
#include "settings/modsettings.h"
#include "tests/support/modalanswerer.h"
#include "tests/support/urlcatcher.h"
#include "training/entrytable.h"
#include "training/trainingstore.h"
#include "training/trainingtablemodel.h"
#include "trainingrig.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>

#include <memory>

namespace {

// One trained entry in the "message|response||" form that TrainingData::fill takes and table()
// returns, so an expected table is built as Trained plus the entries a test appends.
const QStringList Trained = { "hello|hi there||" };

// An open unanswered messages dialog with its controls.
struct Rig : DialogRig<frmUnAns>
{
    // Binds the dialog to modDatabase's current store, the same store the tests edit through
    // currentStore().model() while the dialog is open.
    Rig()
        : DialogRig(modDatabase::currentStore())
    { }

    // The child pointers are looked up by object name as the Rig is built; appearance checks that
    // none of them is null.
    QTreeView *lstUnAns = child<QTreeView>("lstUnAns");
    QLineEdit *txtMessage = child<QLineEdit>("txtMessage");
    QLineEdit *txtResponse1 = child<QLineEdit>("txtResponse1");
    Command *cmdSave = child<Command>("cmdSave");
    Command *cmdClose = child<Command>("cmdClose");
    Command *cmdRemoveAnswered = child<Command>("cmdRemoveAnswered");

    // Reads columns 0 and 1 of each row; a row with no response gives a trailing '|', as in
    // "one|".
    QStringList rows() const
    {
        const QAbstractItemModel *model = lstUnAns->model();
        QStringList out;
        for (int r = 0; r < model->rowCount(); ++r)
            out << model->index(r, 0).data().toString() + '|'
                    + model->index(r, 1).data().toString();
        return out;
    }

    // Each row's count of lines, then what the bot answers to it now: "count|answer".
    QStringList counts() const
    {
        const QAbstractItemModel *model = lstUnAns->model();
        QStringList out;
        // Reads the dialog's own column constants, so the count and the current answer are taken
        // from whichever columns frmUnAns names for them.
        for (int r = 0; r < model->rowCount(); ++r)
            out << model->index(r, frmUnAns::CountColumn).data().toString() + '|'
                    + model->index(r, frmUnAns::AnswerColumn).data().toString();
        return out;
    }

    // A click on the row, not a selection set in code, so the dialog reacts as it does to the
    // mouse and fills its boxes.
    void clickRow(int row) { clickOnRow(lstUnAns, row); }

    // Answers as the bot would, from the first trained response found.
    void answerAsTheBot()
    {
        // Replaces how the dialog finds a message's current answer with a FindResponse lookup on
        // Response1, so the "Answer now" column and the "answers this by now" line follow the
        // trained table; the tests call this before open().
        dialog->setLookup([](const QString &text) {
            return modDatabase::FindResponse(text, QStringLiteral("Response1"));
        });
    }

    // The suggestions shown: "response|trained message|per cent" each.
    QStringList suggestions() const
    {
        QStringList out;
        // Buttons are named cmdSuggestion1 up to SuggestionCount and hidden ones are skipped; a
        // button text such as "all kinds\n85%  from: do you like music" becomes "all kinds|do you
        // like music", dropping the per cent, which suggestions() checks on its own.
        for (int i = 1; i <= frmUnAns::SuggestionCount; ++i) {
            auto *button = child<QPushButton>(qPrintable(QStringLiteral("cmdSuggestion%1").arg(i)));
            if (button && button->isVisible())
                out << button->text().section('\n', 0, 0) + '|'
                        + button->text().section("from: ", 1);
        }
        return out;
    }
    // The caption above the suggestions: a prompt, "no trained message" or the answer the training
    // already gives.
    QString suggestionsLine() const { return child<QLabel>("lblSuggestions")->text(); }

    // What training the selected row would change: the caption, then "message|before|after"
    // for each known message answered differently.
    QStringList impact() const
    {
        // The caption comes first, so a panel with no changed messages reads as a single-item
        // list.
        auto *lstImpact = child<QTreeWidget>("lstImpact");
        QStringList out { child<QLabel>("lblImpact")->text() };
        for (int i = 0; i < lstImpact->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = lstImpact->topLevelItem(i);
            // Columns 0 to 2 hold the known message, its answer now and its answer after training.
            out << item->text(0) + '|' + item->text(1) + '|' + item->text(2);
        }
        return out;
    }

    // Everything is selected and deleted first so the box ends up holding exactly text, entered as
    // keystrokes so the dialog sees typed input.
    static void type(QLineEdit *box, const QString &text)
    {
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }

    // Gives row its response through the boxes and Save, as the operator does.
    void answer(int row, const QString &response)
    {
        // The click loads the row into both boxes, the response is then replaced, and Save writes
        // the boxes back into that row; nothing is trained until Train.
        clickRow(row);
        type(txtResponse1, response);
        pressOn(cmdSave);
    }

    // cmdClose carries the "&Train" caption; pressing it trains and closes the dialog, which the
    // tests then wait for with QTRY_VERIFY(!rig.dialog).
    void train() { pressOn(cmdClose); }
};

// One record per line, in order and with repeats kept, which the tests that group equal texts into
// one row depend on.
void writeUnanswered(const QStringList &lines)
{
    for (const QString &line : lines)
        modDatabase::AppendUnanswered(line);
}

} // namespace

class tst_frmUnAns : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt's test mode points standard locations at test folders rather than the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init();
    void cleanup()
    {
        modSettings::useStoreFile(QString());
        // init builds a new TrainingData for each test, so releasing it here keeps one test's
        // files out of the next.
        m_data.reset();
    }

    void appearance();
    void opening_data();
    void opening();
    void clickFillsTheBoxes();
    void saveIntoTheRow();
    void saveWithoutASelectedRowEmptiesTheBoxes();
    void train_data();
    void train();
    void messagesRecordedWhileOpenStay();
    void linesTakenByAnotherTrainStay();
    void trainedResponsesAnswerAtOnce();
    void closeQuestion_data();
    void closeQuestion();
    void groupedRepeatsTrainedAtOnce();
    void answeredRowsShowTheAnswer();
    void removeAnswered();
    void answersOfALargeTableWhileItIsIndexed();
    void suggestionsFollowTheTable();
    void accessKeysDoNothing();
    void trainTakesAnyMouseButton();
    void failedWriteAsksRetryOrClose();
    void atMostTheFilesBoundIsListed();
    void suggestions_data();
    void suggestions();
    void aClickOnASuggestionFillsTheResponse();
    void aMessageTheTrainingAnswersSaysSo();
    void impactBeforeTrain_data();
    void impactBeforeTrain();
    void impactFollowsTheTable();
    void growsAndKeepsItsSize();
    void helpLink();

private:
    // The data folder helper behind write, read, filePath and files; read yields "(absent)" for a
    // file that does not exist, as the comparisons below expect.
    std::unique_ptr<TrainingData> m_data;
    // The settings store, beside the data folder.
    QTemporaryDir m_storeFolder;
};

void tst_frmUnAns::init()
{
    m_data = std::make_unique<TrainingData>();
    // Stops the test at once if the TrainingData is not usable, before any dialog is opened
    // against it.
    QVERIFY(m_data->isValid());
    // A store of this test's own: a size kept by one test does not open the next one's dialog.
    QFile::remove(m_storeFolder.filePath(QStringLiteral("settings.ini")));
    modSettings::useStoreFile(m_storeFolder.filePath(QStringLiteral("settings.ini")));
}

void tst_frmUnAns::appearance()
{
    Rig rig;
    QVERIFY(rig.open());
    frmUnAns &d = *rig.dialog;
    QCOMPARE(d.windowTitle(), " Unanswered Messages");
    // An empty fault list means the dialog passes the tool-window checks at a size of at least its
    // design size.
    QCOMPARE(toolWindowFaults(&d, ToolWindowSize::AtLeastDesign), QStringList());

    QVERIFY(rig.lstUnAns && rig.txtMessage && rig.txtResponse1 && rig.cmdSave && rig.cmdClose);
    QVERIFY(rig.child<QGroupBox>("fEdit"));
    QCOMPARE(rig.lstUnAns->model()->headerData(0, Qt::Horizontal).toString(), "Message");
    QCOMPARE(rig.lstUnAns->model()->headerData(1, Qt::Horizontal).toString(), "Response1");
    QCOMPARE(rig.lstUnAns->model()->headerData(2, Qt::Horizontal).toString(), "Count");
    QCOMPARE(rig.lstUnAns->model()->headerData(3, Qt::Horizontal).toString(), "Answer now");
    QVERIFY(rig.cmdRemoveAnswered);
    QCOMPARE(rig.cmdRemoveAnswered->Caption(), "Remove Answered");
    // Both boxes accept at most 255 characters.
    QCOMPARE(rig.txtMessage->maxLength(), 255);
    QCOMPARE(rig.txtResponse1->maxLength(), 255);
    // Always enabled.
    QVERIFY(rig.txtMessage->isEnabled() && rig.txtResponse1->isEnabled());
    QVERIFY(rig.cmdSave->isEnabled());

    QStringList labels;
    // Only labels inside fEdit are collected, in findChildren order, so the comparison also fixes
    // their order.
    for (const QLabel *label : rig.child<QGroupBox>("fEdit")->findChildren<QLabel *>())
        labels << label->text();
    QCOMPARE(labels, QStringList({ "UnAns. Message :", "Response 1 :" }));

    // The ampersands mark access keys in the captions, yet accessKeysDoNothing shows that Alt+S
    // and Alt+T have no effect.
    QCOMPARE(rig.cmdSave->Caption(), "&Save");
    QCOMPARE(rig.cmdSave->GradientEndColor(), Command::LightRed);
    QCOMPARE(rig.cmdClose->Caption(), "&Train");
    QCOMPARE(rig.cmdClose->GradientEndColor(), Command::LightBlue);
    for (const Command *button : { rig.cmdSave, rig.cmdClose }) {
        QCOMPARE(button->BorderEndColor(), Command::Grey);
        QCOMPARE(button->font().family(), "MS Sans Serif");
        QCOMPARE(button->font().pointSizeF(), 8.25);
    }
    QVERIFY(rig.child<QLabel>("lblHelp"));
    QCOMPARE(rig.child<QLabel>("lblHelpTitle")->text(), "Need Help ?");
}

void tst_frmUnAns::opening_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("counts");

    // A null file means opening() writes nothing, so this row covers a missing UnAns.dat and
    // expects "(absent)" afterwards.
    QTest::newRow("no UnAns.dat") << QByteArray() << QStringList() << QStringList();
    // Four lines "whats up", "", "asl", "whats up" give three rows in first-seen order, "whats up"
    // counting 2 and the empty text being a row of its own.
    QTest::newRow("texts in the order of their first lines, an empty one included")
        << QByteArray("whats up\r\n\r\nasl\r\nwhats up\r\n")
        << QStringList({ "whats up|", "|", "asl|" }) << QStringList({ "2|", "1|", "1|" });
    QTest::newRow("chat text is shown as it is")
        << QByteArray("<b>bold</b> &amp; caf\xe9\r\n")
        << QStringList({ QString::fromUtf8("<b>bold</b> &amp; caf\u00e9|") })
        << QStringList({ "1|" });
    // Texts are grouped only when exactly equal: "hi" three times, "Hi" once and "hi " once give
    // counts 3, 1 and 1.
    QTest::newRow("texts differing in case or blanks are rows of their own")
        << QByteArray("hi\r\nHi\r\nhi \r\nhi\r\nhi\r\n") << QStringList({ "hi|", "Hi|", "hi |" })
        << QStringList({ "3|", "1|", "1|" });
}

void tst_frmUnAns::opening()
{
    QFETCH(QByteArray, file);
    // Only a non-null file is written, which keeps an absent file apart from one that exists.
    if (!file.isNull())
        m_data->write("UnAns.dat", file);
    Rig rig;
    QVERIFY(rig.open());
    QTEST(rig.rows(), "rows");
    QTEST(rig.counts(), "counts");
    QCOMPARE(rig.txtMessage->text(), QString());
    // Opening selects no row, so the boxes start empty and Save has no row to write into.
    QCOMPARE(rig.lstUnAns->selectionModel()->selectedRows().size(), 0);
    // Opening leaves the file as it is.
    QCOMPARE(m_data->read("UnAns.dat"), file.isNull() ? QByteArray("(absent)") : file);
}

void tst_frmUnAns::clickFillsTheBoxes()
{
    writeUnanswered({ "one", "two" });
    Rig rig;
    QVERIFY(rig.open());
    // The response is put into row 1 through the model itself, not through Save, so the click
    // shows that the boxes are filled from the model.
    rig.lstUnAns->model()->setData(rig.lstUnAns->model()->index(1, 1), "second");
    rig.clickRow(1);
    QCOMPARE(rig.txtMessage->text(), "two");
    QCOMPARE(rig.txtResponse1->text(), "second");
    rig.clickRow(0);
    QCOMPARE(rig.txtMessage->text(), "one");
    QCOMPARE(rig.txtResponse1->text(), "");
}

void tst_frmUnAns::saveIntoTheRow()
{
    writeUnanswered({ "one", "two" });
    Rig rig;
    QVERIFY(rig.open());
    rig.clickRow(1);
    Rig::type(rig.txtMessage, "two, reworded");
    Rig::type(rig.txtResponse1, "  spaced  ");
    pressOn(rig.cmdSave, Qt::RightButton); // MouseDown of any button
    // The message can be reworded by Save and the response keeps its leading and trailing spaces;
    // Save then empties both boxes.
    QCOMPARE(rig.rows(), QStringList({ "one|", "two, reworded|  spaced  " }));
    QCOMPARE(rig.txtMessage->text(), "");
    QCOMPARE(rig.txtResponse1->text(), "");
    // Nothing else changes before Train.
    QCOMPARE(TrainingData::table(), QStringList());
    QCOMPARE(modDatabase::ReadUnanswered(), QStringList({ "one", "two" }));
    // Save writes no training file; Data.xml is only written by Train or close.
    QVERIFY(!QFile::exists(m_data->filePath("Data.xml")));
}

void tst_frmUnAns::saveWithoutASelectedRowEmptiesTheBoxes()
{
    writeUnanswered({ "one" });
    Rig rig;
    QVERIFY(rig.open());
    Rig::type(rig.txtMessage, "typed");
    Rig::type(rig.txtResponse1, "typed too");
    // With no row selected, Save drops what was typed and leaves the list as it was.
    pressOn(rig.cmdSave);
    QCOMPARE(rig.rows(), QStringList({ "one|" }));
    QCOMPARE(rig.txtMessage->text(), "");
    QCOMPARE(rig.txtResponse1->text(), "");
}

void tst_frmUnAns::train_data()
{
    QTest::addColumn<QStringList>("lines");
    // Responses by row; a null text gives the row no response at all.
    QTest::addColumn<QStringList>("responses");
    QTest::addColumn<QStringList>("appended");

    // Even with nothing to train the training file is written, as closeQuestion also checks for
    // every close.
    QTest::newRow("no UnAns.dat: nothing added, the file still written")
        << QStringList() << QStringList() << QStringList();
    QTest::newRow("three rows, only the second answered")
        << QStringList({ "a", "b", "c" }) << QStringList({ QString(), "bee", QString() })
        << QStringList({ "b|bee||" });
    // A response of spaces only adds no entry, while " x " is trained with its spaces kept.
    QTest::newRow("a response of spaces only counts as none")
        << QStringList({ "a", "b" }) << QStringList({ "   ", " x " }) << QStringList({ "b| x ||" });
    // The two equal lines form one row, so one response gives one entry.
    QTest::newRow("the same message twice is one row: one entry")
        << QStringList({ "hi", "hi" }) << QStringList({ "hello" }) << QStringList({ "hi|hello||" });
    // A message already in the table gets a further entry after the existing one rather than
    // replacing it.
    QTest::newRow("a message the table has already")
        << QStringList({ "hello" }) << QStringList({ "yo" }) << QStringList({ "hello|yo||" });
}

void tst_frmUnAns::train()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, responses);
    QFETCH(QStringList, appended);
    // Data.xml starts with known content so that Train's move of it to Data.bak can be checked.
    m_data->write("Data.xml", "previous");
    TrainingData::fill(Trained);
    writeUnanswered(lines);
    Rig rig;
    QVERIFY(rig.open());
    // Responses are matched to rows by index; rows beyond the list's length are never answered.
    for (int r = 0; r < responses.size(); ++r) {
        if (!responses.at(r).isNull())
            rig.answer(r, responses.at(r));
    }

    rig.train();

    QTRY_VERIFY(!rig.dialog); // Train closes the dialog
    // The table keeps its entries in front and appends the trained rows in list order.
    QCOMPARE(TrainingData::table(), Trained + appended);
    // Every listed message is gone from the file, answered or not.
    QVERIFY(!QFile::exists(m_data->filePath("UnAns.dat")));
    // The training file written before Train is kept as Data.bak.
    QCOMPARE(m_data->read("Data.bak"), QByteArray("previous"));
    // Read back in sorted order; equal messages may stand either way round.
    QStringList written = Trained + appended;
    QStringList read = TrainingData::readBack();
    // Both sides are sorted before comparing, because the order of equal messages in the file is
    // not fixed.
    std::sort(written.begin(), written.end());
    std::sort(read.begin(), read.end());
    QCOMPARE(read, written);
}

void tst_frmUnAns::messagesRecordedWhileOpenStay()
{
    writeUnanswered({ "listed", "also listed" });
    Rig rig;
    QVERIFY(rig.open());
    rig.answer(0, "answered");
    // These lines come after the listed ones, and one repeats "listed"; Train removes only the
    // lines it listed, so both of these stay.
    writeUnanswered({ "arrived while open", "listed" });
    rig.train();

    QTRY_VERIFY(!rig.dialog);
    QCOMPARE(modDatabase::ReadUnanswered(), QStringList({ "arrived while open", "listed" }));
    // Only the answered row is trained; "also listed" had no response and is simply removed from
    // the file.
    QCOMPARE(TrainingData::readBack(), QStringList({ "listed|answered||" }));

    // The next opening lists what stayed.
    Rig next;
    QCOMPARE(next.rows(), QStringList({ "arrived while open|", "listed|" }));
}

void tst_frmUnAns::linesTakenByAnotherTrainStay()
{
    writeUnanswered({ "old" });
    Rig first;
    Rig second;
    QVERIFY(first.open());
    // The second dialog trains first, so the "old" line both dialogs listed is already gone from
    // the file.
    second.train();
    QTRY_VERIFY(!second.dialog);
    QVERIFY(!QFile::exists(m_data->filePath("UnAns.dat")));

    // The lines this dialog listed are gone already: the newer ones are not its to remove.
    writeUnanswered({ "new" });
    // "new" was written after the first dialog listed its lines, so its Train must leave "new" in
    // the file and still train the row it holds.
    first.answer(0, "trained");
    first.train();
    QTRY_VERIFY(!first.dialog);
    QCOMPARE(modDatabase::ReadUnanswered(), QStringList({ "new" }));
    QCOMPARE(TrainingData::table(), QStringList({ "old|trained||" }));
}

void tst_frmUnAns::trainedResponsesAnswerAtOnce()
{
    writeUnanswered({ "do you like music" });
    Rig rig;
    QVERIFY(rig.open());
    rig.answer(0, "all kinds");
    // Before Train the answer is not in the table; after it FindResponse finds it with no
    // reopening or reload.
    QCOMPARE(modDatabase::FindResponse("do you like music", "Response1"), QString());
    rig.train();
    QCOMPARE(modDatabase::FindResponse("do you like music", "Response1"), "all kinds");
}

// Larger than the design size, the list takes the extra room, the boxes and the suggestions the
// extra width; never smaller; the size comes back at the next opening.
void tst_frmUnAns::growsAndKeepsItsSize()
{
    TrainingData::fill(Trained);
    writeUnanswered({ "hello you", "b" });
    QSize design;
    {
        Rig rig;
        QVERIFY(rig.open());
        frmUnAns &d = *rig.dialog;
        design = d.size();
        // The design size; the stored size, the growth and the minimum below are all measured from
        // it.
        QCOMPARE(design, QSize(376, 578));
        const QSize list = rig.lstUnAns->size();
        const QRect train = rig.cmdClose->geometry();
        const QRect response = rig.txtResponse1->geometry();
        auto *suggestion = rig.child<QPushButton>("cmdSuggestion1");
        const QRect suggested = suggestion->geometry();
        auto *impact = rig.child<QTreeWidget>("lstImpact");
        const QRect changes = impact->geometry();
        // The impact panel lies below the suggestions, above the buttons, within the dialog.
        const QRect impactFrame = rig.child<QGroupBox>("fImpact")->geometry();
        QVERIFY(impactFrame.top() > rig.child<QGroupBox>("fSuggestions")->geometry().bottom());
        QVERIFY(impactFrame.bottom() < train.top());
        QVERIFY(d.rect().contains(impactFrame));

        // Growing to 900x790 adds 524 in width and 212 in height, which each layout check below
        // applies.
        d.resize(900, 790);
        QTRY_COMPARE(d.size(), QSize(900, 790));
        const QSize grown = d.size() - design;
        // The list takes both the extra width and the extra height.
        QCOMPARE(rig.lstUnAns->size(), list + grown);
        // The Train button keeps its distance to the bottom-right corner, moving by the whole
        // growth.
        QCOMPARE(rig.cmdClose->geometry(), train.translated(grown.width(), grown.height()));
        // The response box and the suggestion buttons keep their height and left edge and take
        // only the extra width.
        QCOMPARE(rig.txtResponse1->geometry(), response.adjusted(0, 0, grown.width(), 0));
        QCOMPARE(suggestion->geometry(), suggested.adjusted(0, 0, grown.width(), 0));
        // The panel keeps its distance to the bottom; its list takes the extra width.
        QCOMPARE(rig.child<QGroupBox>("fImpact")->geometry(),
            impactFrame.translated(0, grown.height()).adjusted(0, 0, grown.width(), 0));
        QCOMPARE(impact->geometry(), changes.adjusted(0, 0, grown.width(), 0));
        // The impact list's first two columns leave room in its viewport for the third.
        QVERIFY(impact->columnWidth(0) + impact->columnWidth(1) < impact->viewport()->width());
        QVERIFY(rig.lstUnAns->columnWidth(0) + rig.lstUnAns->columnWidth(1)
            <= rig.lstUnAns->viewport()->width());
        // The message column widens with the list rather than keeping a narrow width.
        QVERIFY(rig.lstUnAns->columnWidth(0) > 166);

        // A resize below the design size comes back as the design size.
        d.resize(100, 100);
        QCOMPARE(d.size(), design);
        d.resize(640, 650);
        QTRY_COMPARE(d.size(), QSize(640, 650));
        // Closing stores the size; the per-test settings file from init keeps it from reaching
        // other tests.
        QVERIFY(d.close());
        QVERIFY(rig.gone());
    }
    // Stored under the Window group as width x height text.
    QCOMPARE(modSettings::ReadSetting("Window", "frmUnAnsSize"), "640x650");
    Rig again;
    QVERIFY(again.open());
    QCOMPARE(again.dialog->size(), QSize(640, 650));
}

void tst_frmUnAns::closeQuestion_data()
{
    // How row 0 got its response: "saved" into the row, "typed" into the box only, "none".
    QTest::addColumn<QString>("given");
    // The button pressed in the question; NoButton: no question is expected.
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QStringList>("appended");
    QTest::addColumn<bool>("unansweredKept");

    // Nothing has a response, so closing asks nothing; the file keeps its lines and the table
    // gains nothing.
    QTest::newRow("no response given: closes without a question")
        << "none" << int(QMessageBox::NoButton) << true << QStringList() << true;
    QTest::newRow("Discard: the responses are lost, UnAns.dat unchanged")
        << "saved" << int(QMessageBox::Discard) << true << QStringList() << true;
    QTest::newRow("Save: trained as by Train")
        << "saved" << int(QMessageBox::Save) << true << QStringList({ "a|given||" }) << false;
    QTest::newRow("Cancel: the dialog stays open with its responses")
        << "saved" << int(QMessageBox::Cancel) << false << QStringList() << true;
    // A response typed into the box but never saved still counts: Save writes it into its row
    // before training.
    QTest::newRow("typed into the box only, Save: saved into its row and trained")
        << "typed" << int(QMessageBox::Save) << true << QStringList({ "a|given||" }) << false;
    QTest::newRow("typed into the box only, Discard")
        << "typed" << int(QMessageBox::Discard) << true << QStringList() << true;
}

void tst_frmUnAns::closeQuestion()
{
    QFETCH(QString, given);
    QFETCH(int, button);
    QFETCH(bool, closes);
    QFETCH(QStringList, appended);
    QFETCH(bool, unansweredKept);
    m_data->write("Data.xml", "previous");
    TrainingData::fill(Trained);
    // The two "a" lines make one row counting 2, with "b" as a second row.
    writeUnanswered({ "a", "b", "a" });
    // The exact bytes are kept so that a close that discards can be shown to leave UnAns.dat
    // untouched.
    const QByteArray unanswered = m_data->read("UnAns.dat");
    Rig rig;
    QVERIFY(rig.open());
    if (given == "saved") {
        rig.answer(0, "given");
    } else if (given == "typed") {
        rig.clickRow(0);
        Rig::type(rig.txtResponse1, "given");
    }

    bool closed = false;
    {
        // The script answers the next message box with the row's button and records what it saw;
        // its scope ends before the checks that follow it.
        ModalAnswerer script({ ModalAnswerer::press(QMessageBox::StandardButton(button)) });
        // As the window's close box closes it.
        closed = rig.dialog->close();
        if (button == QMessageBox::NoButton) {
            QCOMPARE(script.seen().size(), 0);
        } else {
            QCOMPARE(script.seen().size(), 1);
            const ModalAnswerer::Seen &box = script.seen().constFirst();
            // Save is the default and Escape cancels, so Enter trains and Escape keeps the dialog
            // open.
            QCOMPARE(box.buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
            QCOMPARE(box.defaultButton, QMessageBox::Save);
            QCOMPARE(box.escapeButton, QMessageBox::Cancel);
            // Plain text, so message texts quoted in the question are not read as rich text.
            QCOMPARE(box.textFormat, Qt::PlainText);
            // One row has a response, whether saved into its row or only typed, hence the count of
            // 1.
            QVERIFY2(box.text.startsWith("1 of the listed messages has a response"),
                qPrintable(box.text));
        }
    }
    QCOMPARE(closed, closes);
    QCOMPARE(TrainingData::table(), Trained + appended);
    // After Save every listed line is gone from the file; after Discard or Cancel the file keeps
    // its bytes.
    QCOMPARE(m_data->read("UnAns.dat"), unansweredKept ? unanswered : QByteArray("(absent)"));
    // Cancel refuses the close: nothing is trained or written, and the saved response stays in row
    // 0.
    if (!closes) {
        // Nothing written; the responses wait in the list.
        QVERIFY(rig.dialog && rig.dialog->isVisible());
        QCOMPARE(rig.rows(), QStringList({ "a|given", "b|" }));
        QCOMPARE(m_data->read("Data.xml"), QByteArray("previous"));
        QVERIFY(!QFile::exists(m_data->filePath("Data.bak")));
        return;
    }
    QTRY_VERIFY(!rig.dialog);
    // Every close writes the training file.
    QCOMPARE(m_data->read("Data.bak"), QByteArray("previous"));
    QStringList written = Trained + appended;
    QStringList read = TrainingData::readBack();
    std::sort(written.begin(), written.end());
    std::sort(read.begin(), read.end());
    QCOMPARE(read, written);

    // The next opening shows what stayed in the file, without the responses typed before.
    Rig next;
    // A response that was discarded is not kept anywhere, so reopening shows the rows with no
    // response.
    QCOMPARE(next.rows(), unansweredKept ? QStringList({ "a|", "b|" }) : QStringList());
}

void tst_frmUnAns::groupedRepeatsTrainedAtOnce()
{
    writeUnanswered({ "hi", "other", "hi", "hi" });
    Rig rig;
    QVERIFY(rig.open());
    // The three "hi" lines are one row counting 3, listed at the place of its first line.
    QCOMPARE(rig.rows(), QStringList({ "hi|", "other|" }));
    QCOMPARE(rig.counts(), QStringList({ "3|", "1|" }));
    rig.answer(0, "hello");
    // Recorded while the dialog is open, before the training answers them: they stay.
    writeUnanswered({ "arrived while open", "hi" });
    rig.train();

    QTRY_VERIFY(!rig.dialog);
    // One answer, one entry; every listed line of the text is gone.
    QCOMPARE(TrainingData::table(), QStringList({ "hi|hello||" }));
    // The three listed "hi" lines are removed, while the "hi" recorded after opening stays.
    QCOMPARE(modDatabase::ReadUnanswered(), QStringList({ "arrived while open", "hi" }));
}

void tst_frmUnAns::answeredRowsShowTheAnswer()
{
    TrainingData::fill({ "do you like music|all kinds||", "where are you from|india|mumbai|" });
    writeUnanswered({ "do you like music", "qwxz", "where r u from", "do you like music" });
    Rig rig;
    // The lookup is set before open() so the first filling of the list already uses it.
    rig.answerAsTheBot();
    QVERIFY(rig.open());
    // The two "do you like music" lines show count 2 with the trained answer; the other texts get
    // no answer from the lookup.
    QCOMPARE(rig.counts(), QStringList({ "2|all kinds", "1|", "1|" }));

    // A row reworded by Save shows the answer to its new wording.
    rig.clickRow(2);
    // Rewording row 2 to a trained message makes the row show the answer to the new wording.
    Rig::type(rig.txtMessage, "where are you from");
    pressOn(rig.cmdSave);
    QCOMPARE(rig.counts(), QStringList({ "2|all kinds", "1|", "1|india" }));
    rig.clickRow(2);
    QCOMPARE(rig.suggestionsLine(), "The training answers this by now: india");
}

void tst_frmUnAns::removeAnswered()
{
    TrainingData::fill({ "do you like music|all kinds||" });
    writeUnanswered({ "do you like music", "do you like", "qwxz", "do you like music" });
    Rig rig;
    rig.answerAsTheBot();
    QVERIFY(rig.open());
    // The lookup answers both the first row and the "do you like" row; "qwxz" gets no answer.
    QCOMPARE(rig.counts(), QStringList({ "2|all kinds", "1|all kinds", "1|" }));
    // A row the operator gave a response keeps it.
    rig.answer(1, "sure");
    // Rows with a current answer and no operator response are dropped; row 1 stays because it was
    // given "sure".
    pressOn(rig.cmdRemoveAnswered);
    QCOMPARE(rig.rows(), QStringList({ "do you like|sure", "qwxz|" }));
    // Nothing changes before Train.
    QCOMPARE(modDatabase::ReadUnanswered().size(), 4);

    writeUnanswered({ "later" });
    rig.train();
    QTRY_VERIFY(!rig.dialog);
    // Only the operator's response is trained; the removed row adds no entry.
    QCOMPARE(TrainingData::table(),
        QStringList({ "do you like music|all kinds||", "do you like|sure||" }));
    // The lines of the removed rows went with the other listed lines.
    QCOMPARE(modDatabase::ReadUnanswered(), QStringList({ "later" }));
}

void tst_frmUnAns::answersOfALargeTableWhileItIsIndexed()
{
    QStringList many;
    // 2500 entries make the table large enough that its index is built before lookups are served
    // from it.
    for (int i = 0; i < 2500; ++i)
        many << QStringLiteral("trained message %1|response %1||").arg(i);
    TrainingData::fill(many);
    EntryTable &table = modDatabase::currentStore().table();
    // Waits for the index of the filled table, so the edit below starts a new build.
    table.waitForIndex();
    // An edit: the index is built anew, and the rows' answers wait for it, not scanning.
    QVERIFY(table.setEntry(0, { "what is your name", "natterly", "", "" }));
    writeUnanswered({ "what is your name", "trained message 2499", "qwxz" });
    Rig rig;
    rig.answerAsTheBot();
    QVERIFY(rig.open());
    // QTRY because the answers arrive once the index is ready; "trained message 2499" is still
    // answered from the untouched entries.
    QTRY_COMPARE(rig.counts(), QStringList({ "1|natterly", "1|response 2499", "1|" }));

    // An edit made while the dialog is open.
    QVERIFY(modDatabase::currentStore().model().setEntry(1, { "qwxz", "found", "", "" }));
    QTRY_COMPARE(rig.counts(), QStringList({ "1|natterly", "1|response 2499", "1|found" }));
}

void tst_frmUnAns::suggestionsFollowTheTable()
{
    TrainingData::fill({ "where are you from|india||" });
    writeUnanswered({ "do u like music" });
    Rig rig;
    rig.answerAsTheBot();
    QVERIFY(rig.open());
    rig.clickRow(0);
    // The only trained message shares too little with "do u like music" to be suggested.
    QCOMPARE(rig.suggestions(), QStringList());
    QCOMPARE(rig.suggestionsLine(), "No trained message is like this one.");

    // The training dialog adds an entry and saves its texts, through the one table model.
    TrainingTableModel &model = modDatabase::currentStore().model();
    // appendEntry returns the index of the new entry, which setEntry then fills.
    const int added = model.appendEntry();
    QVERIFY(model.setEntry(added, { "do you like music", "all kinds", "", "" }));
    // QTRY because the dialog picks up the table's change on its own rather than at once.
    QTRY_COMPARE(rig.suggestions(), QStringList({ "all kinds|do you like music" }));
    QCOMPARE(rig.suggestionsLine(), "Click one to use it as the response:");

    // An edit saved later.
    QVERIFY(model.setEntry(added, { "do you like music", "rock mostly", "", "" }));
    // An edit of the same entry replaces the suggestion's response.
    QTRY_COMPARE(rig.suggestions(), QStringList({ "rock mostly|do you like music" }));

    // An entry that answers the message: the row shows the answer, the suggestions make way.
    const int answering = model.appendEntry();
    // An entry for the row's exact text answers the row: the answer column fills and the
    // suggestions are hidden.
    QVERIFY(model.setEntry(answering, { "do u like music", "yes", "", "" }));
    QTRY_COMPARE(rig.counts(), QStringList({ "1|yes" }));
    QCOMPARE(rig.suggestionsLine(), "The training answers this by now: yes");
    QCOMPARE(rig.suggestions(), QStringList());

    // Deleted again.
    QVERIFY(model.deleteEntry(answering));
    // With the answering entry deleted, the row has no answer and the suggestion comes back with
    // the edited response.
    QTRY_COMPARE(rig.counts(), QStringList({ "1|" }));
    QCOMPARE(rig.suggestions(), QStringList({ "rock mostly|do you like music" }));
}

void tst_frmUnAns::accessKeysDoNothing()
{
    writeUnanswered({ "a" });
    Rig rig;
    QVERIFY(rig.open());
    rig.clickRow(0);
    Rig::type(rig.txtResponse1, "typed");
    // Alt+S, Alt+T and Escape neither save, train nor close; the typed response stays only in the
    // box.
    QTest::keyClick(rig.txtResponse1, Qt::Key_S, Qt::AltModifier);
    QTest::keyClick(rig.txtResponse1, Qt::Key_T, Qt::AltModifier);
    QTest::keyClick(rig.txtResponse1, Qt::Key_Escape);
    QVERIFY(rig.dialog && rig.dialog->isVisible());
    QCOMPARE(rig.rows(), QStringList({ "a|" }));
    QCOMPARE(rig.txtResponse1->text(), "typed");
    QCOMPARE(modDatabase::ReadUnanswered(), QStringList({ "a" }));
}

void tst_frmUnAns::trainTakesAnyMouseButton()
{
    writeUnanswered({ "a" });
    Rig rig;
    QVERIFY(rig.open());
    rig.answer(0, "b");
    // A right-button press on Train trains just as a left one does.
    pressOn(rig.cmdClose, Qt::RightButton);
    QTRY_VERIFY(!rig.dialog);
    QCOMPARE(TrainingData::table(), QStringList({ "a|b||" }));
}

void tst_frmUnAns::failedWriteAsksRetryOrClose()
{
    m_data->write("Data.xml", "previous");
    // A backup with its own content shows that a failed Train does not rotate the backup either.
    m_data->write("Data.bak", "older backup");
    QStringList many;
    for (int i = 0; i < 40; ++i)
        many << QStringLiteral("message number %1|its response %1||").arg(i);
    TrainingData::fill(many);
    writeUnanswered({ "a", "b" });
    Rig rig;
    QVERIFY(rig.open());
    rig.answer(1, "bee");

    // FullDisk makes writes to the data folder fail until lift(); put() must succeed for the test
    // to mean anything.
    WriteObstacle block(WriteObstacle::FullDisk, *m_data);
    QVERIFY(block.put());
    const QString path = modDatabase::dataFolder() + "/Data.xml";
    {
        // The first box is answered Retry, which fails again, the second Close, which gives up; so
        // exactly two boxes appear.
        ModalAnswerer script(
            { ModalAnswerer::press(QMessageBox::Retry), ModalAnswerer::press(QMessageBox::Close) });
        rig.train();
        QCOMPARE(script.seen().size(), 2);
        for (const ModalAnswerer::Seen &box : script.seen()) {
            QCOMPARE(box.buttons, QMessageBox::Retry | QMessageBox::Close);
            // Each box names the file in native separators and the last save error.
            QVERIFY2(box.text.contains(QDir::toNativeSeparators(path)), qPrintable(box.text));
            QVERIFY2(box.text.contains(modDatabase::lastSaveError()), qPrintable(box.text));
        }
    }
    block.lift();

    QTRY_VERIFY(!rig.dialog);
    // The training is in memory, and written at the next close of a training dialog.
    QCOMPARE(TrainingData::table(), many + QStringList({ "b|bee||" }));
    // Neither file changed on disk, because every write failed.
    QCOMPARE(m_data->read("Data.xml"), QByteArray("previous"));
    QCOMPARE(m_data->read("Data.bak"), QByteArray("older backup"));
    // The listed messages are gone from UnAns.dat all the same.
    QCOMPARE(m_data->files(), QStringList({ "Data.bak", "Data.xml" }));
}

void tst_frmUnAns::atMostTheFilesBoundIsListed()
{
    QByteArray file;
    // Five more lines than the dialog lists, each text distinct so that each is a row.
    const int lines = frmUnAns::MaxListedLines + 5;
    for (int i = 0; i < lines; ++i)
        file += "message " + QByteArray::number(i) + "\r\n";
    m_data->write("UnAns.dat", file);
    Rig rig;
    QVERIFY(rig.open());
    // Only MaxListedLines rows are listed, the first ones in the file, ending at message
    // MaxListedLines - 1.
    QCOMPARE(rig.lstUnAns->model()->rowCount(), frmUnAns::MaxListedLines);
    QCOMPARE(rig.rows().last(), QStringLiteral("message %1|").arg(frmUnAns::MaxListedLines - 1));

    // Train takes the listed lines out of the file; the lines behind them stay for next time.
    rig.answer(0, "first");
    rig.train();
    QTRY_VERIFY(!rig.dialog);
    QCOMPARE(TrainingData::table(), QStringList({ "message 0|first||" }));
    QStringList rest;
    // With MaxListedLines listed, lines MaxListedLines to MaxListedLines + 4 remain, in order.
    for (int i = frmUnAns::MaxListedLines; i < lines; ++i)
        rest << QStringLiteral("message %1").arg(i);
    QCOMPARE(modDatabase::ReadUnanswered(), rest);
}

void tst_frmUnAns::suggestions_data()
{
    QTest::addColumn<QStringList>("table");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("suggested");
    QTest::addColumn<QString>("line");

    const QStringList chat = { "do you like music|all kinds||", "do you like movies|some||",
        "where are you from|india||", "what is your name|natterly||",
        "do you like music videos|sometimes||" };
    const QString pick = "Click one to use it as the response:";
    // Suggestions run from most to least similar, so the near-duplicate leads and the looser
    // matches follow.
    QTest::newRow("a near-duplicate ranks first")
        << chat << "do u like music"
        << QStringList({ "all kinds|do you like music", "sometimes|do you like music videos",
               "some|do you like movies" })
        << pick;
    // Upper case and exclamation marks do not stop a match.
    QTest::newRow("case and punctuation do not count")
        << chat << "WHERE are you FROM!!" << QStringList({ "india|where are you from" }) << pick;
    // Texts sharing nothing with the table give no suggestions and the "no trained message"
    // caption.
    QTest::newRow("an unrelated table gives none")
        << chat << "qwxz jjkk" << QStringList() << "No trained message is like this one.";
    QTest::newRow("an empty table gives none")
        << QStringList() << "do you like music" << QStringList()
        << "No trained message is like this one.";
}

void tst_frmUnAns::suggestions()
{
    QFETCH(QStringList, table);
    QFETCH(QString, message);
    QFETCH(QStringList, suggested);
    TrainingData::fill(table);
    writeUnanswered({ message });
    Rig rig;
    QVERIFY(rig.open());
    // No row is selected yet, so no suggestion is shown and the caption prompts for a selection.
    QCOMPARE(rig.suggestions(), QStringList());
    QVERIFY(rig.suggestionsLine().startsWith("Select a message"));

    rig.clickRow(0);
    QCOMPARE(rig.suggestions(), suggested);
    // Each names its trained message after its similarity in per cent, the first the highest.
    int previous = 100;
    for (int i = 1; i <= suggested.size(); ++i) {
        const QString text
            = rig.child<QPushButton>(qPrintable(QStringLiteral("cmdSuggestion%1").arg(i)))->text();
        // The per cent sits between the response line and the trained message, e.g. "\n85%  from:
        // " gives 85.
        const QRegularExpressionMatch m = QRegularExpression("\n(\\d+)%  from: ").match(text);
        QVERIFY2(m.hasMatch(), qPrintable(text));
        const int percent = m.captured(1).toInt();
        QVERIFY(percent >= 30 && percent <= previous);
        previous = percent;
    }
    QTEST(rig.suggestionsLine(), "line");
}

void tst_frmUnAns::aClickOnASuggestionFillsTheResponse()
{
    TrainingData::fill({ "do you like music|all kinds||", "where are you from|india||" });
    writeUnanswered({ "do u like music", "where r u from" });
    Rig rig;
    QVERIFY(rig.open());
    // Row 1 is "where r u from", whose first suggestion is the "where are you from" entry.
    rig.clickRow(1);
    auto *first = rig.child<QPushButton>("cmdSuggestion1");
    QVERIFY(first && first->isVisible());
    // The suggestion fills the response box only; the message box keeps the row's own text.
    QTest::mouseClick(first, Qt::LeftButton);
    QCOMPARE(rig.txtMessage->text(), "where r u from");
    QCOMPARE(rig.txtResponse1->text(), "india");
    // Nothing is saved before Save.
    QCOMPARE(rig.rows(), QStringList({ "do u like music|", "where r u from|" }));
    pressOn(rig.cmdSave);
    QCOMPARE(rig.rows(), QStringList({ "do u like music|", "where r u from|india" }));
    // Save puts the response into the row; the table stays as it was until Train.
    QCOMPARE(TrainingData::table(),
        QStringList({ "do you like music|all kinds||", "where are you from|india||" }));
}

void tst_frmUnAns::aMessageTheTrainingAnswersSaysSo()
{
    TrainingData::fill({ "do you like music|all kinds||" });
    writeUnanswered({ "do you like music", "something else" });
    Rig rig;
    // The same lookup as answerAsTheBot, set here by hand before open().
    rig.dialog->setLookup([](const QString &text) {
        return modDatabase::FindResponse(text, QStringLiteral("Response1"));
    });
    QVERIFY(rig.open());
    rig.clickRow(0);
    QCOMPARE(rig.suggestions(), QStringList());
    // A message the training answers shows that answer in the caption and offers no suggestions.
    QCOMPARE(rig.suggestionsLine(), "The training answers this by now: all kinds");
    rig.clickRow(1);
    QCOMPARE(rig.suggestionsLine(), "No trained message is like this one.");
}

void tst_frmUnAns::impactBeforeTrain_data()
{
    // The row clicked; how its response is given: "typed" into the box only, "saved" into
    // the row, "none".
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("response");
    QTest::addColumn<QStringList>("impact");

    const QString weather = QStringLiteral("Sunny in here, as always :)");
    const QString mumbai = QStringLiteral("Not me, but I hear Mumbai is lovely!");
    // Training "what is the weather" would change the answer of "what is your name" from the
    // trained one to the new response.
    QTest::newRow("typed: the weather takes the name's first word")
        << 0 << "typed" << weather
        << QStringList { "If trained, 1 known message answers differently:",
               "what is your name|I am Natterly.|" + weather };
    QTest::newRow("saved into the row: the same")
        << 0 << "saved" << weather
        << QStringList { "If trained, 1 known message answers differently:",
               "what is your name|I am Natterly.|" + weather };
    QTest::newRow("Mumbai takes the music's first word")
        << 3 << "typed" << mumbai
        << QStringList { "If trained, 1 known message answers differently:",
               "any music suggestions|Try some jazz.|" + mumbai };
    // "goodbye" reaches no known message, so training it changes nothing.
    QTest::newRow("a message no other known message reaches")
        << 4 << "typed"
        << "Bye!" << QStringList { "If trained: Nothing changes." };
    // With no response there is nothing to compare, and the caption asks for one.
    QTest::newRow("no response yet")
        << 0 << "none" << QString()
        << QStringList { "Give the selected message a response to see which known messages "
                         "its training answers differently." };
}

// For the selected row, before Train: the known messages whose answer the entry of its
// message and response changes, with the answers before and after; nothing is trained by
// looking.
void tst_frmUnAns::impactBeforeTrain()
{
    QFETCH(int, row);
    QFETCH(QString, given);
    QFETCH(QString, response);

    // Three trained entries; the impact lists the known messages whose answer would differ.
    const QStringList trained = { "hello|Hi there!||", "music suggestions please|Try some jazz.||",
        "tell me your name|I am Natterly.||" };
    TrainingData::fill(trained);
    // Rows 0 to 4 in this order, as the row column of the data refers to them.
    writeUnanswered({ "what is the weather", "what is your name", "any music suggestions",
        "anyone here from Mumbai", "goodbye" });
    Rig rig;
    QVERIFY(rig.open());
    // Before a row is selected the panel shows only the prompt.
    QCOMPARE(rig.impact(),
        QStringList({ "Select a message and give it a response to see which known messages its "
                      "training answers differently." }));
    // Plain text keeps message texts in the caption from being read as rich text.
    QCOMPARE(rig.child<QLabel>("lblImpact")->textFormat(), Qt::PlainText);

    if (given == "saved") {
        rig.answer(row, response);
        // Save empties the boxes; the row stays selected with its response.
        QCOMPARE(rig.txtResponse1->text(), QString());
    } else {
        rig.clickRow(row);
        if (given == "typed")
            Rig::type(rig.txtResponse1, response);
    }
    QTEST(rig.impact(), "impact");
    // Computing the impact trains nothing.
    QCOMPARE(TrainingData::table(), trained);
}

// After a change of the table (a Save in the training dialog), the impact is that of the
// table as it stands.
void tst_frmUnAns::impactFollowsTheTable()
{
    TrainingData::fill({ "tell me your name|I am Natterly.||" });
    writeUnanswered({ "what is the weather", "what is your name" });
    Rig rig;
    QVERIFY(rig.open());
    rig.clickRow(0);
    Rig::type(rig.txtResponse1, "Sunny");
    QCOMPARE(rig.impact(),
        QStringList({ "If trained, 1 known message answers differently:",
            "what is your name|I am Natterly.|Sunny" }));
    // The whole message trained now answers it before any first word.
    modDatabase::currentStore().model().appendEntry(
        { "what is your name", "My name is Natterly.", QString(), QString() });
    // QTRY because the impact follows the table's change rather than updating at once.
    QTRY_COMPARE(rig.impact(), QStringList({ "If trained: Nothing changes." }));
}

void tst_frmUnAns::helpLink()
{
    Rig rig;
    QVERIFY(rig.open());
    auto *link = rig.child<QLabel>("lblHelpTitle");
    auto colour = [&] { return link->palette().color(QPalette::WindowText); };
    // Hovering the title turns it to the Hot colour.
    QTest::mouseMove(link, link->rect().center());
    QTRY_COMPARE(colour(), HelpLink::Hot);
    // A point near the bottom edge, away from the link, turns it back to Cold.
    QTest::mouseMove(rig.dialog, QPoint(rig.dialog->width() / 2, rig.dialog->height() - 3));
    QTRY_COMPARE(colour(), HelpLink::Cold);

    // Catches URLs with the file scheme that the dialog asks to open, instead of opening them.
    UrlCatcher catcher({ QStringLiteral("file") });
    QTest::mouseClick(link, Qt::LeftButton);
    // A click opens the help file as one local-file URL.
    QCOMPARE(catcher.urls, QList<QUrl>({ QUrl::fromLocalFile(HelpLink::helpFilePath()) }));
}

// Creates the application object and runs every private slot above as a test.
QTEST_MAIN(tst_frmUnAns)
#include "tst_frmUnAns.moc"
