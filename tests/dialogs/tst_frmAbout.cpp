/*
 * Tests the about box through what it visibly does. Each test builds a Rig, opens the dialog modal
 * and waits until it is the active window, then drives it with simulated keys and mouse events.
 * Each data-driven test has a _data slot that adds rows of the enum values below and a test slot
 * that fetches one row. The Rig looks up the OK button and the version and icon labels by object
 * name when it is built. open() refuses to go on if any of them is missing, so a renamed control
 * fails at QVERIFY(rig.open()) instead of crashing.
 */
#include "dialogs/frmAbout.h"

#include "core/product.h"
#include "tests/support/dialogrig.h"
#include "tests/support/urlcatcher.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Closing names the four ways of dismissing the box that are tested. Press names three mouse
// gestures on the version label; only the left click is expected to open the page.
enum class Closing { ClickOK, Return, KeypadEnter, Escape };
enum class Press { LeftClick, RightClick, LeftReleasedOutside };

// An about box opened modal, as its holder opens it.
struct Rig : DialogRig<frmAbout>
{
    // These lookups run as the Rig is constructed, after its DialogRig base, so each is null when
    // no child has that name.
    QPushButton *cmdOK = child<QPushButton>("cmdOK");
    QLabel *lblVersion = child<QLabel>("lblVersion");
    QLabel *picIcon = child<QLabel>("picIcon");

    bool open()
    {
        if (!cmdOK || !lblVersion || !picIcon)
            return false;
        // open() shows the dialog modal without blocking, unlike exec(), so the test keeps control
        // and can send it events.
        dialog->open();
        dialog->activateWindow();
        // Keys are later sent to the focus widget, so every test waits for the window to become
        // active before going on.
        return QTest::qWaitForWindowActive(dialog);
    }
};

} // namespace

Q_DECLARE_METATYPE(Closing)
Q_DECLARE_METATYPE(Press)

class tst_frmAbout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void closes_data()
    {
        QTest::addColumn<Closing>("closing");
        QTest::newRow("click on OK") << Closing::ClickOK;
        QTest::newRow("Return") << Closing::Return;
        QTest::newRow("keypad Enter") << Closing::KeypadEnter;
        QTest::newRow("Escape") << Closing::Escape;
    }
    void closes()
    {
        QFETCH(Closing, closing);
        Rig rig;
        QVERIFY(rig.open());
        // The spy is made after opening, so it counts only the close that follows.
        QSignalSpy finished(rig.dialog, &QDialog::finished);
        // The keys go to whatever widget has focus after opening, so Return and Enter must close
        // the box from wherever focus lands.
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        switch (closing) {
        case Closing::ClickOK:
            QTest::mouseClick(rig.cmdOK, Qt::LeftButton);
            break;
        case Closing::Return:
            QTest::keyClick(focus, Qt::Key_Return);
            break;
        case Closing::KeypadEnter:
            QTest::keyClick(focus, Qt::Key_Enter, Qt::KeypadModifier);
            break;
        case Closing::Escape:
            QTest::keyClick(focus, Qt::Key_Escape);
            break;
        }
        // Exactly one finished signal is expected: a close that fires twice fails, and so does one
        // that never fires.
        QCOMPARE(finished.count(), 1);
        QVERIFY(!rig.dialog->isVisible());
    }

    void versionOpensTheWebPage_data()
    {
        QTest::addColumn<Press>("press");
        QTest::addColumn<int>("opened");
        QTest::newRow("left click") << Press::LeftClick << 1;
        QTest::newRow("right click") << Press::RightClick << 0;
        QTest::newRow("left released outside") << Press::LeftReleasedOutside << 0;
    }
    void versionOpensTheWebPage()
    {
        QFETCH(Press, press);
        QFETCH(int, opened);
        UrlCatcher catcher({ QStringLiteral("https") });
        Rig rig;
        QVERIFY(rig.open());
        switch (press) {
        case Press::LeftClick:
            QTest::mouseClick(rig.lblVersion, Qt::LeftButton);
            break;
        case Press::RightClick:
            QTest::mouseClick(rig.lblVersion, Qt::RightButton);
            break;
        case Press::LeftReleasedOutside:
            QTest::mousePress(rig.lblVersion, Qt::LeftButton);
            // The release point is 20 pixels below the label's bottom edge, outside it, so a press
            // that leaves the label before release must not open the page.
            QTest::mouseRelease(rig.lblVersion, Qt::LeftButton, {},
                QPoint(rig.lblVersion->width() / 2, rig.lblVersion->height() + 20));
            break;
        }
        // QList(opened, url) holds the web address opened times: one entry for a left click, none
        // for the other two. In every case the dialog stays open.
        QCOMPARE(catcher.urls, QList<QUrl>(opened, QUrl(QString::fromLatin1(Product::WebAddress))));
        QVERIFY(rig.dialog->isVisible());
    }

    void showsTheApplicationIcon_data()
    {
        QTest::addColumn<bool>("hasIcon");
        QTest::newRow("with an icon") << true;
        QTest::newRow("without an icon") << false;
    }
    void showsTheApplicationIcon()
    {
        QFETCH(bool, hasIcon);
        QPixmap picture(32, 32);
        picture.fill(Qt::red);
        // The icon is set before the Rig is built and cleared right after, so the check shows the
        // dialog took the icon when constructed, not when shown.
        QApplication::setWindowIcon(hasIcon ? QIcon(picture) : QIcon());
        Rig rig;
        QApplication::setWindowIcon(QIcon());
        QVERIFY(rig.open());
        // With no application icon the label holds a null pixmap; with one it shows the 32 by 32
        // picture at its own size.
        QCOMPARE(rig.picIcon->pixmap().isNull(), !hasIcon);
        if (hasIcon)
            QCOMPARE(rig.picIcon->size(), QSize(32, 32));
    }
};

QTEST_MAIN(tst_frmAbout)
#include "tst_frmAbout.moc"
