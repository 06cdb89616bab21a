/*
 * Tests the login dialog by typing into its ID and password fields and triggering login in four
 * ways. The Rig records, in order, each statusLine text and each accepted or rejected signal, so a
 * test can compare everything the dialog told its holder as one list. A ModalAnswerer set to press
 * the first button records every modal box raised by a trigger; an empty record shows that no box
 * came up. addTriggerRows repeats one pair of entries over all four triggers, so each accepted or
 * refused case is run by Return, keypad Enter, a click and Alt+L.
 */
#include "dialogs/frmLogin.h"

#include "controls/command.h"
#include "tests/support/dialogrig.h"
#include "tests/support/modalanswerer.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

namespace {

// The status texts the dialog must emit. They are compared verbatim, so any change to the dialog's
// wording breaks these tests.
const QString Connecting = QStringLiteral("Connecting...Please wait.");
const QString Invalid = QStringLiteral("Please Enter valid Username and Password.");

enum class Trigger { Return, KeypadEnter, Click, AccessKey };

// An open login dialog with its controls, recording what it tells its holder.
struct Rig : DialogRig<frmLogin>
{
    QLineEdit *txtID = child<QLineEdit>("txtID");
    QLineEdit *txtPassword = child<QLineEdit>("txtPassword");
    Command *cmdLogin = child<Command>("cmdLogin");
    QStringList events;

    Rig()
    {
        // Connected in the constructor, before open(), so no signal the dialog emits while it is
        // shown is missed.
        QObject::connect(dialog, &frmLogin::statusLine,
            [this](const QString &text) { events << QStringLiteral("status: ") + text; });
        QObject::connect(dialog, &QDialog::accepted, [this] { events << "accepted"; });
        QObject::connect(dialog, &QDialog::rejected, [this] { events << "rejected"; });
    }

    bool open()
    {
        if (!txtID || !txtPassword || !cmdLogin)
            return false;
        dialog->show();
        dialog->activateWindow();
        return QTest::qWaitForWindowActive(dialog);
    }

    // keyClicks adds to what a field already holds. refusalCanBeCorrected relies on this: its
    // second fill types only the missing password.
    void fill(const QString &id, const QString &password)
    {
        QTest::keyClicks(txtID, id);
        QTest::keyClicks(txtPassword, password);
    }

    void run(Trigger trigger)
    {
        switch (trigger) {
        case Trigger::Return:
            // Focus is set first so that the key reaches the password field, as when Enter is
            // pressed right after typing the password.
            txtPassword->setFocus();
            QTest::keyClick(txtPassword, Qt::Key_Return);
            break;
        case Trigger::KeypadEnter:
            txtPassword->setFocus();
            QTest::keyClick(txtPassword, Qt::Key_Enter, Qt::KeypadModifier);
            break;
        case Trigger::Click:
            QTest::mouseClick(cmdLogin, Qt::LeftButton);
            break;
        case Trigger::AccessKey:
            txtID->setFocus();
            // Alt+L is sent to the focused ID field, so the access key must work from inside an
            // edit and not only from the dialog itself.
            QTest::keyClick(txtID, Qt::Key_L, Qt::AltModifier);
            break;
        }
    }
};

// Adds four rows named "<entries>, <trigger>", for example "plain, Alt+L", each with the same ID
// and password.
void addTriggerRows(const char *entries, const QString &id, const QString &password)
{
    const struct
    {
        const char *name;
        Trigger trigger;
    } triggers[] = {
        { "Return in password", Trigger::Return },
        { "keypad Enter in password", Trigger::KeypadEnter },
        { "click on Login", Trigger::Click },
        { "Alt+L", Trigger::AccessKey },
    };
    for (const auto &row : triggers)
        QTest::addRow("%s, %s", entries, row.name) << id << password << row.trigger;
}

} // namespace

Q_DECLARE_METATYPE(Trigger)

class tst_frmLogin : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void opensEmptyWithThePasswordMasked()
    {
        Rig rig;
        QVERIFY(rig.open());
        QVERIFY(rig.txtID->text().isEmpty());
        QVERIFY(rig.txtPassword->text().isEmpty());
        QCOMPARE(QApplication::focusWidget(), rig.txtID);
        // The blank counts as a character: the seven characters typed show as seven asterisks.
        QTest::keyClicks(rig.txtPassword, QStringLiteral("se cret"));
        QCOMPARE(rig.txtPassword->displayText(), QStringLiteral("*******"));
    }

    void userIdKeepsTheFirst32Characters_data()
    {
        QTest::addColumn<bool>("pasted");
        QTest::newRow("typed") << false;
        QTest::newRow("pasted") << true;
    }
    void userIdKeepsTheFirst32Characters()
    {
        QFETCH(bool, pasted);
        // Twenty-six letters and seven digits make 33 characters, which the QCOMPARE below
        // confirms. The field must keep left(32), so the final character is dropped.
        const QString tooLong = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456");
        QCOMPARE(tooLong.size(), 33);
        Rig rig;
        QVERIFY(rig.open());
        if (pasted) {
            QGuiApplication::clipboard()->setText(tooLong);
            // If the clipboard does not hold the text after it has been set, pasting would test
            // nothing, so the row is skipped.
            if (QGuiApplication::clipboard()->text() != tooLong)
                QSKIP("this platform has no clipboard");
            QTest::keySequence(rig.txtID, QKeySequence::Paste);
        } else {
            QTest::keyClicks(rig.txtID, tooLong);
        }
        QCOMPARE(rig.txtID->text(), tooLong.left(32));
    }

    void enterInUserIdMovesToPassword_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("password");
        QTest::addColumn<Qt::Key>("key");
        QTest::newRow("empty, Return") << QString() << QString() << Qt::Key_Return;
        QTest::newRow("empty, keypad Enter") << QString() << QString() << Qt::Key_Enter;
        QTest::newRow("filled, Return")
            << QStringLiteral("someone") << QStringLiteral("secret") << Qt::Key_Return;
    }
    void enterInUserIdMovesToPassword()
    {
        QFETCH(QString, id);
        QFETCH(QString, password);
        QFETCH(Qt::Key, key);
        Rig rig;
        QVERIFY(rig.open());
        rig.fill(id, password);
        rig.txtID->setFocus();
        // The answerer is made after the fields are filled, so it records only boxes raised by the
        // key press.
        ModalAnswerer answerer({}, ModalAnswerer::pressFirst());
        QTest::keyClick(rig.txtID, key);
        QCOMPARE(QApplication::focusWidget(), rig.txtPassword);
        // No box, no event and the dialog still open: Enter in the ID field only moves focus, even
        // when both fields are filled.
        QVERIFY(answerer.seen().isEmpty());
        QVERIFY(rig.events.isEmpty());
        QVERIFY(rig.dialog->isVisible());
    }

    void acceptedEntries_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("password");
        QTest::addColumn<Trigger>("trigger");
        addTriggerRows("plain", QStringLiteral("someone"), QStringLiteral("secret"));
        // Blanks are not trimmed. A password of one blank and an ID of three blanks count as
        // filled, and userId() and password() must return them exactly as typed.
        QTest::newRow("password of one blank")
            << QStringLiteral("someone") << QStringLiteral(" ") << Trigger::Return;
        QTest::newRow("ID of blanks")
            << QStringLiteral("   ") << QStringLiteral("secret") << Trigger::Return;
        QTest::newRow("blanks around")
            << QStringLiteral(" someone ") << QStringLiteral(" se cret ") << Trigger::Click;
        QTest::newRow("password of 100 characters")
            << QStringLiteral("someone") << QString(100, QLatin1Char('p')) << Trigger::Return;
    }
    void acceptedEntries()
    {
        QFETCH(QString, id);
        QFETCH(QString, password);
        QFETCH(Trigger, trigger);
        Rig rig;
        QVERIFY(rig.open());
        rig.fill(id, password);
        ModalAnswerer answerer({}, ModalAnswerer::pressFirst());
        rig.run(trigger);
        QVERIFY(answerer.seen().isEmpty());
        // The Connecting status comes before accepted, and the answerer saw no box, so no check
        // failed on the way.
        QCOMPARE(rig.events, QStringList({ QStringLiteral("status: ") + Connecting, "accepted" }));
        QCOMPARE(rig.dialog->result(), int(QDialog::Accepted));
        QVERIFY(!rig.dialog->isVisible());
        QCOMPARE(rig.dialog->userId(), id);
        QCOMPARE(rig.dialog->password(), password);
    }

    void refusedEntries_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("password");
        QTest::addColumn<Trigger>("trigger");
        addTriggerRows("both empty", QString(), QString());
        addTriggerRows("ID empty", QString(), QStringLiteral("secret"));
        addTriggerRows("password empty", QStringLiteral("someone"), QString());
    }
    void refusedEntries()
    {
        QFETCH(QString, id);
        QFETCH(QString, password);
        QFETCH(Trigger, trigger);
        Rig rig;
        QVERIFY(rig.open());
        rig.fill(id, password);
        ModalAnswerer answerer({}, ModalAnswerer::pressFirst());
        // The status line reads the refusal while the box is up.
        int boxesBeforeStatus = -1;
        // The lambda reads the answerer by reference at the moment statusLine fires. The count
        // stays -1 if the signal never comes, and the expected 0 shows the status was sent before
        // the answerer's timer recorded the box.
        connect(rig.dialog, &frmLogin::statusLine,
            [&] { boxesBeforeStatus = int(answerer.seen().size()); });
        rig.run(trigger);

        QCOMPARE(answerer.seen().size(), 1);
        const ModalAnswerer::Seen box = answerer.seen().first();
        QCOMPARE(box.title, QStringLiteral("Natterly2"));
        QCOMPARE(box.text, Invalid);
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(boxesBeforeStatus, 0);

        QCOMPARE(rig.events, QStringList({ QStringLiteral("status: ") + Invalid }));
        QVERIFY(rig.dialog->isVisible());
        // result() stays Rejected because the dialog was never accepted, and both entries stay in
        // place so the user can correct them.
        QCOMPARE(rig.dialog->result(), int(QDialog::Rejected));
        QCOMPARE(rig.txtID->text(), id);
        QCOMPARE(rig.txtPassword->text(), password);
    }

    void refusalCanBeCorrected()
    {
        Rig rig;
        QVERIFY(rig.open());
        rig.fill(QStringLiteral("someone"), QString());
        ModalAnswerer answerer({}, ModalAnswerer::pressFirst());
        rig.run(Trigger::Return);
        QCOMPARE(answerer.seen().size(), 1);

        // An empty ID adds nothing to "someone", so only the password is typed. After this the
        // entries are "someone" and "secret".
        rig.fill(QString(), QStringLiteral("secret"));
        rig.run(Trigger::Return);
        // Still one box: the corrected attempt is accepted without raising another.
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(rig.events,
            QStringList({ QStringLiteral("status: ") + Invalid,
                QStringLiteral("status: ") + Connecting, "accepted" }));
        QCOMPARE(rig.dialog->userId(), QStringLiteral("someone"));
        QCOMPARE(rig.dialog->password(), QStringLiteral("secret"));
    }
};

QTEST_MAIN(tst_frmLogin)
#include "tst_frmLogin.moc"
