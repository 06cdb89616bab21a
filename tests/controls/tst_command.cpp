/*
 * Qt Test cases for the Command button: default and writable properties, rendered face and border
 * colours in each look, enabling and disabling, mouse and access-key signals, the rounded mask,
 * hover polling, the key underline and the focus rectangle. Holder puts one button in a shown
 * window. It logs the names of seven of the button's signals in the order they fire. It also
 * replaces the button's pointer lookup with a field the test sets, so the hover poll can be driven
 * without moving the real pointer. bringInto puts a Holder's button into one of the Look states
 * before its face is grabbed. Each table-driven test pairs a _data slot with QFETCH.
 */
#include "controls/command.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

namespace {

// Converts a control colour value through OleColor::toColor, so expected colours and sampled
// pixels are both compared as QColor.
QColor colour(quint32 value)
{
    return OleColor::toColor(value);
}

QColor pixel(const QImage &image, int x, int y)
{
    // QImage::pixel gives a QRgb; wrapping it and calling toRgb gives an RGB QColor to compare
    // against colour(...) results.
    return QColor(image.pixel(x, y)).toRgb();
}

// Pixels the button leaves unpainted in a grab, its bottom row and its rightmost column, are
// expected to show this colour.
const QColor Background = colour(Command::LightGrey);

// A shown window holding one button, with the hover poll's view of the pointer in our hands.
struct Holder
{
    QWidget window;
    // Owned by window through the Qt parent, so it is destroyed with the Holder.
    Command *button = new Command(&window);
    // What the button's pointer lookup returns; null stands for the pointer being over some other
    // widget or window.
    QWidget *underPointer = nullptr;
    // Signal names in the order they fired, so tests can check sequences such as MouseDown,
    // MouseUp, Click.
    QStringList events;

    // Tests that hard-code positions such as 81 - 9, 25 - 4 or the corner (80, 24) rely on this
    // default size.
    explicit Holder(QSize size = QSize(81, 25))
    {
        window.resize(240, 120);
        button->setGeometry(QRect(QPoint(10, 10), size));
        // The lambda captures this; Holder holds a QWidget and so cannot be copied, which keeps
        // the capture pointing at the live Holder.
        button->setPointerLookup([this] { return underPointer; });
        QObject::connect(button, &Command::MouseDown, [this] { events << "MouseDown"; });
        QObject::connect(button, &Command::MouseUp, [this] { events << "MouseUp"; });
        QObject::connect(button, &Command::MouseMove, [this] { events << "MouseMove"; });
        QObject::connect(button, &Command::Click, [this] { events << "Click"; });
        QObject::connect(button, &Command::DblClick, [this] { events << "DblClick"; });
        QObject::connect(button, &Command::MouseEnter, [this] { events << "MouseEnter"; });
        QObject::connect(button, &Command::MouseExit, [this] { events << "MouseExit"; });
    }

    // Returns false if the window was not exposed in time; every caller wraps this in QVERIFY.
    bool show()
    {
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }

    // Keyboard tests need an active window, so that Alt shortcuts and focus reach the button.
    bool activate()
    {
        if (!show())
            return false;
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }

    // Grabs only the button, so image coordinates are button-local and the image size equals the
    // button size.
    QImage render() const { return button->grab().toImage(); }

    // Sends a move as the platform reports it, with the buttons still held.
    void move(QPoint pos, Qt::MouseButtons held = Qt::NoButton)
    {
        // Built by hand so the buttons state can report held buttons while button() stays
        // NoButton, as for any move.
        QMouseEvent event(
            QEvent::MouseMove, pos, button->mapToGlobal(pos), Qt::NoButton, held, Qt::NoModifier);
        QApplication::sendEvent(button, &event);
    }

    void hover()
    {
        // Set before the move so the hover poll agrees that the pointer is on the button;
        // otherwise it would report an exit.
        underPointer = button;
        move(QPoint(20, 12));
    }
};

// The four states the rendering tests put a button in.
enum class Look { Normal, Hot, Pressed, Disabled };

// Normal leaves the button alone, Hot hovers it, Pressed presses the left button without releasing
// it, and Disabled turns the button off.
void bringInto(Holder &holder, Look look)
{
    switch (look) {
    case Look::Normal:
        break;
    case Look::Hot:
        holder.hover();
        break;
    case Look::Pressed:
        QTest::mousePress(holder.button, Qt::LeftButton, {}, QPoint(20, 12));
        break;
    case Look::Disabled:
        holder.button->setEnabled(false);
        break;
    }
}

} // namespace

// Lets Look be stored in a QVariant, which QTest::addColumn<Look> and QFETCH need.
Q_DECLARE_METATYPE(Look)

class tst_Command : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // One row per property with the value a fresh button must report; colour properties are given
    // as unsigned values.
    void defaults_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("BorderEndColor") << QByteArray("BorderEndColor") << QVariant(16777215u);
        QTest::newRow("BorderStartColor") << QByteArray("BorderStartColor") << QVariant(0u);
        QTest::newRow("Caption") << QByteArray("Caption") << QVariant(QStringLiteral("Command"));
        QTest::newRow("Enabled") << QByteArray("Enabled") << QVariant(true);
        QTest::newRow("FocusRectangle") << QByteArray("FocusRectangle") << QVariant(true);
        QTest::newRow("GradientEndColor") << QByteArray("GradientEndColor") << QVariant(13666118u);
        QTest::newRow("GradientStartColor")
            << QByteArray("GradientStartColor") << QVariant(16777215u);
    }
    // The button has no parent, so the defaults come from the control itself and not from a
    // holder; it must also start in the Normal state.
    void defaults()
    {
        QFETCH(QByteArray, property);
        QFETCH(QVariant, value);
        Command button;
        QCOMPARE(button.property(property.constData()), value);
        QCOMPARE(button.ButtonState(), Command::Normal);
    }

    // The Font property must reflect the font the parent had before the button was created.
    void fontIsTheHoldersFont()
    {
        QWidget window;
        QFont font(QStringLiteral("DejaVu Sans"), 13);
        window.setFont(font);
        Command button(&window);
        QCOMPARE(button.property("Font").value<QFont>(), font);
    }

    // The changed column holds SIGNAL() signature strings, the form QSignalSpy takes when built
    // from a string.
    void writingAPropertyReportsIt_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QByteArray>("changed");
        QTest::newRow("BorderEndColor") << QByteArray("BorderEndColor") << QVariant(8421504u)
                                        << QByteArray(SIGNAL(BorderEndColorChanged()));
        QTest::newRow("BorderStartColor") << QByteArray("BorderStartColor") << QVariant(255u)
                                          << QByteArray(SIGNAL(BorderStartColorChanged()));
        QTest::newRow("Caption") << QByteArray("Caption") << QVariant(QStringLiteral("&Save"))
                                 << QByteArray(SIGNAL(CaptionChanged()));
        QTest::newRow("Enabled") << QByteArray("Enabled") << QVariant(false)
                                 << QByteArray(SIGNAL(EnabledChanged()));
        QTest::newRow("FocusRectangle") << QByteArray("FocusRectangle") << QVariant(false)
                                        << QByteArray(SIGNAL(FocusRectangleChanged()));
        QTest::newRow("Font") << QByteArray("Font")
                              << QVariant(QFont(QStringLiteral("DejaVu Serif"), 11))
                              << QByteArray(SIGNAL(FontChanged()));
        QTest::newRow("GradientEndColor") << QByteArray("GradientEndColor") << QVariant(16761024u)
                                          << QByteArray(SIGNAL(GradientEndColorChanged()));
        QTest::newRow("GradientStartColor")
            << QByteArray("GradientStartColor") << QVariant(12632319u)
            << QByteArray(SIGNAL(GradientStartColorChanged()));
    }
    // setProperty returns true only if the property exists and accepts the value; exactly one
    // change signal is expected per write.
    void writingAPropertyReportsIt()
    {
        QFETCH(QByteArray, property);
        QFETCH(QVariant, value);
        QFETCH(QByteArray, changed);
        Command button;
        QSignalSpy spy(&button, changed.constData());
        QVERIFY(button.setProperty(property.constData(), value));
        QCOMPARE(button.property(property.constData()), value);
        QCOMPARE(spy.count(), 1);
    }

    void systemColourIsFixedAtItsCurrentValue()
    {
        Command button;
        const quint32 buttonFace = OleColor::SystemColorFlag | 15;
        // A colour with OleColor::SystemColorFlag set is resolved when written: the getter returns
        // the palette's active Button colour, not the flagged value.
        button.setGradientEndColor(buttonFace);
        QCOMPARE(button.GradientEndColor(),
            OleColor::fromColor(button.palette().color(QPalette::Active, QPalette::Button)));
    }

    // Three sizes times four looks gives twelve rows named like "hot 81x25". top is the face
    // colour on row 2 and bottom the colour on row h - 4.
    void looks_data()
    {
        QTest::addColumn<Look>("look");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<quint32>("top");
        QTest::addColumn<quint32>("bottom");
        const struct
        {
            const char *name;
            Look look;
            quint32 top, bottom;
        } looks[] = {
            { "normal", Look::Normal, Command::DefaultGradientEnd, Command::White },
            { "hot", Look::Hot, Command::White, Command::DefaultGradientEnd },
            { "pressed", Look::Pressed, Command::White, Command::DefaultGradientEnd },
            { "disabled", Look::Disabled, Command::LightGrey, Command::DefaultGradientEnd },
        };
        for (const QSize size : { QSize(81, 25), QSize(120, 40), QSize(30, 14) }) {
            for (const auto &look : looks) {
                QTest::addRow("%s %dx%d", look.name, size.width(), size.height())
                    << look.look << size << look.top << look.bottom;
            }
        }
    }
    // For 81x25 the columns sampled are 3, 40 and 76. Rows 0, 1, 22 and 23 must be black, row 21
    // the bottom colour and row 24 the background.
    void looks()
    {
        QFETCH(Look, look);
        QFETCH(QSize, size);
        QFETCH(quint32, top);
        QFETCH(quint32, bottom);
        Holder holder(size);
        holder.button->setCaption(QString()); // leaves the whole face to look at
        QVERIFY(holder.show());
        bringInto(holder, look);
        const QImage image = holder.render();
        const int w = size.width();
        const int h = size.height();
        QCOMPARE(image.size(), size);

        for (const int x : { 3, w / 2, w - 5 }) {
            QCOMPARE(pixel(image, x, 2), colour(top));
            QCOMPARE(pixel(image, x, h - 4), colour(bottom));
            for (const int y : { 0, 1, h - 3, h - 2 })
                QCOMPARE(pixel(image, x, y), colour(Command::Black));
            QCOMPARE(pixel(image, x, h - 1), Background);
        }
        // The rightmost column is background from row 2 down to h - 4.
        for (int y = 2; y < h - 3; ++y)
            QCOMPARE(pixel(image, w - 1, y), Background);
    }

    // m is the first row where the end colour shows. Each value is two thirds of the height
    // rounded to the nearest row: 25 gives 16.7, so 17, and 40 gives 26.7, so 27.
    void sideBars_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("m");
        QTest::newRow("81x25") << QSize(81, 25) << 17;
        QTest::newRow("81x24") << QSize(81, 24) << 16;
        QTest::newRow("81x23") << QSize(81, 23) << 15;
        QTest::newRow("120x40") << QSize(120, 40) << 27;
    }
    // The start colour is navy, with a red channel of 0, and the end colour is grey, with a red
    // channel of 128. The red channel therefore shows where a pixel lies between the two.
    void sideBars()
    {
        QFETCH(QSize, size);
        QFETCH(int, m);
        Holder holder(size);
        holder.button->setBorderEndColor(Command::Grey);
        holder.button->setBorderStartColor(OleColor::rgb(0, 0, 128));
        QVERIFY(holder.show());
        const QImage image = holder.render();
        const QColor start = colour(OleColor::rgb(0, 0, 128));
        const QColor end = colour(Command::Grey);
        const int w = size.width();
        const int h = size.height();
        // One pixel wide at each end: the start colour at the top and bottom lines, the end
        // colour two thirds of the way down, and no band of the start colour in between.
        for (const int x : { 0, w - 2 }) {
            // Row 0 of column 0 is not sampled, because the mask leaves out that corner pixel.
            if (x != 0)
                QCOMPARE(pixel(image, x, 0), start);
            QCOMPARE(pixel(image, x, m - 1), end);
            QCOMPARE(pixel(image, x, m), end);
            QCOMPARE(pixel(image, x, h - 3), start);
            for (int y = 2; y < h - 3; ++y)
                QVERIFY2(pixel(image, x, y).red() > 0, qPrintable(QString::number(y)));
        }
        // Inside the borders the face runs to the ends: no dark bars beside them.
        for (const int x : { 1, 2, w - 4, w - 3 }) {
            // Columns just inside the bars must match column 3 on every face row, so the face
            // reaches the bars.
            for (int y = 2; y < h - 3; ++y)
                QCOMPARE(pixel(image, x, y), pixel(image, 3, y));
        }
        // Between the border's ends the colour runs from one border colour to the other.
        const QColor halfway = pixel(image, 0, (m - 1) / 2);
        QVERIFY(halfway.red() > 0 && halfway.red() < 128);
    }

    // The spy is made after the green start colour was set, so it counts only the two colour
    // changes that disabling and enabling cause.
    void disablingTurnsTheStartColourLightGrey()
    {
        Holder holder;
        holder.button->setCaption(QString());
        holder.button->setGradientStartColor(OleColor::rgb(0, 255, 0));
        QVERIFY(holder.show());
        QSignalSpy started(holder.button, &Command::GradientStartColorChanged);

        holder.button->setProperty("Enabled", false);
        QCOMPARE(holder.button->GradientStartColor(), Command::LightGrey);
        QCOMPARE(holder.button->ButtonState(), Command::Disabled);
        QCOMPARE(pixel(holder.render(), 10, 2), colour(Command::LightGrey));

        holder.button->setProperty("Enabled", true);
        // Enabling restores White, not the green written earlier.
        QCOMPARE(holder.button->GradientStartColor(), Command::White);
        QCOMPARE(holder.button->ButtonState(), Command::Normal);
        const QImage image = holder.render();
        // After enabling, the face is back to the Normal look: the default end colour on row 2 and
        // White on row 21.
        QCOMPARE(pixel(image, 10, 2), colour(Command::DefaultGradientEnd));
        QCOMPARE(pixel(image, 10, 25 - 4), colour(Command::White));
        QCOMPARE(started.count(), 2);
    }

    // Neither the click nor the hover may fire any logged signal or move the button out of
    // Disabled.
    void disabledButtonTakesNoInput()
    {
        Holder holder;
        QVERIFY(holder.show());
        holder.button->setEnabled(false);
        QTest::mouseClick(holder.button, Qt::LeftButton, {}, QPoint(20, 12));
        holder.hover();
        QCOMPARE(holder.events, QStringList());
        QCOMPARE(holder.button->ButtonState(), Command::Disabled);
    }

    // Disabling before the first show must still give the Disabled state and the light grey top
    // row once shown.
    void disabledBeforeShownKeepsItsLook()
    {
        Holder holder;
        holder.button->setEnabled(false);
        QVERIFY(holder.show());
        QCOMPARE(holder.button->ButtonState(), Command::Disabled);
        QCOMPARE(pixel(holder.render(), 10, 2), colour(Command::LightGrey));
    }

    // Disabling the parent window disables the button through Qt's propagation; Enabled() and the
    // start colour follow it both ways.
    void disabledHolderGreysTheButton()
    {
        Holder holder;
        QVERIFY(holder.show());
        holder.window.setEnabled(false);
        QVERIFY(!holder.button->Enabled());
        QCOMPARE(holder.button->GradientStartColor(), Command::LightGrey);
        holder.window.setEnabled(true);
        QCOMPARE(holder.button->GradientStartColor(), Command::White);
    }

    // MouseDown carries the button, the modifier bits, and x and y as floats.
    void leftClick()
    {
        Holder holder;
        QVERIFY(holder.show());
        QSignalSpy down(holder.button, &Command::MouseDown);
        QSignalSpy up(holder.button, &Command::MouseUp);
        QTest::mousePress(
            holder.button, Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier, QPoint(40, 12));
        QCOMPARE(holder.button->ButtonState(), Command::Pressed);
        QTest::mouseRelease(holder.button, Qt::LeftButton, {}, QPoint(41, 13));
        QCOMPARE(holder.button->ButtonState(), Command::Normal);
        QCOMPARE(holder.events, (QStringList { "MouseDown", "MouseUp", "Click" }));
        // Left arrives as 1; Shift with Control arrives as 3.
        QCOMPARE(down.first(), (QVariantList { short(1), short(3), 40.0f, 12.0f }));
        // MouseUp reports the modifiers and position at release, here none and (41, 13).
        QCOMPARE(up.first(), (QVariantList { short(1), short(0), 41.0f, 13.0f }));
    }

    // Right is reported as 2 in both signals. Pressing shows the pressed face with White on row 2;
    // release brings back Normal and gives no Click.
    void rightPress()
    {
        Holder holder;
        holder.button->setCaption(QString());
        QVERIFY(holder.show());
        QSignalSpy down(holder.button, &Command::MouseDown);
        QSignalSpy up(holder.button, &Command::MouseUp);
        QTest::mousePress(holder.button, Qt::RightButton, {}, QPoint(30, 10));
        QCOMPARE(down.count(), 1);
        QCOMPARE(down.first().at(0).value<short>(), short(2));
        QCOMPARE(holder.button->ButtonState(), Command::Pressed);
        QCOMPARE(pixel(holder.render(), 10, 2), colour(Command::White));

        QTest::mouseRelease(holder.button, Qt::RightButton, {}, QPoint(30, 10));
        QCOMPARE(up.count(), 1);
        QCOMPARE(up.first().at(0).value<short>(), short(2));
        QCOMPARE(holder.button->ButtonState(), Command::Normal);
        QCOMPARE(pixel(holder.render(), 10, 2), colour(Command::DefaultGradientEnd));
        QCOMPARE(holder.events, (QStringList { "MouseDown", "MouseUp" }));
    }

    void releaseAwayFromTheButtonIsNoClick()
    {
        Holder holder;
        QVERIFY(holder.show());
        QTest::mousePress(holder.button, Qt::LeftButton, {}, QPoint(20, 12));
        // (150, 60) lies outside the 81x25 button, so the release gives MouseUp but no Click.
        QTest::mouseRelease(holder.button, Qt::LeftButton, {}, QPoint(150, 60));
        QCOMPARE(holder.events, (QStringList { "MouseDown", "MouseUp" }));
    }

    void doubleClick()
    {
        Holder holder;
        QVERIFY(holder.show());
        // What the platform delivers: the second press comes as a double click alone.
        QTest::mouseClick(holder.button, Qt::LeftButton, {}, QPoint(20, 12));
        // Gives DblClick in place of a second MouseDown, and no second Click.
        QTest::mouseDClick(holder.button, Qt::LeftButton, {}, QPoint(20, 12));
        QTest::mouseRelease(holder.button, Qt::LeftButton, {}, QPoint(20, 12));
        QCOMPARE(holder.events,
            (QStringList { "MouseDown", "MouseUp", "Click", "DblClick", "MouseUp" }));
    }

    // The mask drops the four corner pixels but keeps the pixels beside them, which gives the
    // rounded outline.
    void outlineHasCurvedCorners()
    {
        Holder holder;
        QVERIFY(holder.show());
        const QRegion outline = holder.button->mask();
        for (const QPoint corner : { QPoint(0, 0), QPoint(80, 0), QPoint(0, 24), QPoint(80, 24) })
            QVERIFY(!outline.contains(corner));
        for (const QPoint inside :
            { QPoint(1, 0), QPoint(0, 1), QPoint(79, 24), QPoint(80, 23), QPoint(40, 12) })
            QVERIFY(outline.contains(inside));
        // Through the window, so the platform finds the widget under the pointer.
        QWindow *window = holder.window.windowHandle();
        // The button sits at (10, 10) in the window, so this hits its masked corner (0, 0).
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(!holder.events.contains("MouseDown"));
        // This hits button pixel (1, 0), inside the mask.
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(11, 10));
        // Moves and enters that the window-level click may cause are dropped, so only the press
        // sequence is compared.
        holder.events.removeAll("MouseMove");
        holder.events.removeAll("MouseEnter");
        QCOMPARE(holder.events, (QStringList { "MouseDown", "MouseUp", "Click" }));
    }

    // The first move fires MouseMove before MouseEnter; the second move fires no second
    // MouseEnter.
    void pointerEnteringAndLeaving()
    {
        Holder holder;
        QVERIFY(holder.show());
        QSignalSpy moved(holder.button, &Command::MouseMove);
        holder.underPointer = holder.button;
        QTest::mouseMove(holder.button, QPoint(20, 12));
        QTest::mouseMove(holder.button, QPoint(25, 14));
        QCOMPARE(holder.button->ButtonState(), Command::Hot);
        QCOMPARE(holder.events, (QStringList { "MouseMove", "MouseEnter", "MouseMove" }));
        // A move with no button held reports 0 for both button and modifiers.
        QCOMPARE(moved.last(), (QVariantList { short(0), short(0), 25.0f, 14.0f }));

        // Gone in one jump, onto another window: only the poll can tell.
        holder.underPointer = nullptr;
        // Waits until the poll notices the pointer has gone and fires MouseExit.
        QTRY_COMPARE(holder.events.count("MouseExit"), 1);
        QCOMPARE(holder.button->ButtonState(), Command::Normal);
        QTest::qWait(20);
        // After another 20 ms there is still one exit, so the poll reports a departure once, not
        // on every tick.
        QCOMPARE(holder.events.count("MouseExit"), 1);

        holder.underPointer = holder.button;
        QTest::mouseMove(holder.button, QPoint(20, 12));
        // Coming back fires MouseEnter again.
        QCOMPARE(holder.events.count("MouseEnter"), 2);
    }

    // While underPointer still names the button, the poll must fire no exit and leave the button
    // Hot.
    void pollKeepsQuietWhileThePointerStays()
    {
        Holder holder;
        QVERIFY(holder.show());
        holder.hover();
        QTest::qWait(20);
        QCOMPARE(holder.events.count("MouseExit"), 0);
        QCOMPARE(holder.button->ButtonState(), Command::Hot);
    }

    // look is compared as an int. A plain move inside gives 2, the state other tests call Hot; a
    // left button held inside gives 1; dragging off the button gives 0. entered says whether
    // MouseEnter fired.
    void movesSetTheLook_data()
    {
        QTest::addColumn<Qt::MouseButtons>("held");
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<int>("look");
        QTest::addColumn<int>("entered");
        QTest::newRow("no button inside") << Qt::MouseButtons() << QPoint(20, 12) << 2 << 1;
        QTest::newRow("left inside")
            << Qt::MouseButtons(Qt::LeftButton) << QPoint(20, 12) << 1 << 1;
        QTest::newRow("left dragged off left")
            << Qt::MouseButtons(Qt::LeftButton) << QPoint(-1, 12) << 0 << 0;
        QTest::newRow("left dragged off below")
            << Qt::MouseButtons(Qt::LeftButton) << QPoint(20, 26) << 0 << 0;
        // (81, 25) lies just past the 81x25 rectangle yet must still count as inside.
        QTest::newRow("on the far edge counts as inside")
            << Qt::MouseButtons(Qt::LeftButton) << QPoint(81, 25) << 1 << 1;
        // With the right button held, alone or together with the left, the look is 2 but no
        // MouseEnter fires.
        QTest::newRow("right inside")
            << Qt::MouseButtons(Qt::RightButton) << QPoint(20, 12) << 2 << 0;
        QTest::newRow("left and right inside")
            << (Qt::LeftButton | Qt::RightButton) << QPoint(20, 12) << 2 << 0;
    }
    void movesSetTheLook()
    {
        QFETCH(Qt::MouseButtons, held);
        QFETCH(QPoint, pos);
        QFETCH(int, look);
        QFETCH(int, entered);
        Holder holder;
        // Set before the move so the poll agrees the pointer is on the button.
        holder.underPointer = holder.button;
        QVERIFY(holder.show());
        QSignalSpy moved(holder.button, &Command::MouseMove);
        holder.move(pos, held);
        QCOMPARE(int(holder.button->ButtonState()), look);
        QCOMPARE(holder.events.count("MouseEnter"), entered);
        // The button argument is a bit set: left 1, right 2, both 3.
        QCOMPARE(moved.first().at(0).value<short>(),
            short((held & Qt::LeftButton ? 1 : 0) | (held & Qt::RightButton ? 2 : 0)));
    }

    // Alt+L fires Click alone, with no MouseDown or MouseUp, and leaves the button Pressed.
    void accessKey()
    {
        Holder holder;
        holder.button->setCaption(QStringLiteral("&Login"));
        QVERIFY(holder.activate());
        QTest::keyClick(&holder.window, Qt::Key_L, Qt::AltModifier);
        QCOMPARE(holder.events, QStringList { "Click" });
        QCOMPARE(holder.button->ButtonState(), Command::Pressed);
        // The pressed look lasts until the mouse changes it.
        holder.hover();
        QCOMPARE(holder.button->ButtonState(), Command::Hot);
    }

    // No key without an &, none for "&&", which shows a plain ampersand, and none while the button
    // is disabled.
    void noAccessKey_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("disabled");
        QTest::newRow("caption without &") << QStringLiteral("Login") << false;
        QTest::newRow("&& is a plain &") << QStringLiteral("&&Login") << false;
        QTest::newRow("disabled") << QStringLiteral("&Login") << true;
    }
    void noAccessKey()
    {
        QFETCH(QString, caption);
        QFETCH(bool, disabled);
        Holder holder;
        holder.button->setCaption(caption);
        holder.button->setEnabled(!disabled);
        QVERIFY(holder.activate());
        QTest::keyClick(&holder.window, Qt::Key_L, Qt::AltModifier);
        QCOMPARE(holder.events, QStringList());
    }

    // Setting a caption that has no key must drop the previous caption's key.
    void newCaptionWithoutKeyClearsTheOldKey()
    {
        Holder holder;
        holder.button->setCaption(QStringLiteral("&Login"));
        holder.button->setCaption(QStringLiteral("Login"));
        QVERIFY(holder.activate());
        QTest::keyClick(&holder.window, Qt::Key_L, Qt::AltModifier);
        QCOMPARE(holder.events, QStringList());
    }

    // Both buttons differ only in the ampersand; the focus rectangle is off so that its dots
    // cannot darken the sampled rows.
    void accessKeyIsUnderlined()
    {
        Holder marked;
        marked.button->setCaption(QStringLiteral("&Login"));
        marked.button->setFocusRectangle(false);
        Holder plain;
        plain.button->setCaption(QStringLiteral("Login"));
        plain.button->setFocusRectangle(false);
        QVERIFY(marked.show() && plain.show());
        const QImage withKey = marked.render();
        const QImage without = plain.render();

        // A line below the first letter, and nowhere else.
        const QFontMetrics metrics(marked.button->font());
        // The text area is taken to start at x = 4 and be 72 wide, with the caption centred in it.
        // For instance, if "Login" were 30 wide and "L" 7 wide, left would be 4 + 21 = 25 and
        // right 32.
        const int textWidth = 81 - 9;
        const int left = 4 + (textWidth - metrics.horizontalAdvance(QStringLiteral("Login"))) / 2;
        const int right = left + metrics.horizontalAdvance(QStringLiteral("L"));
        // Any pixel with a grey level under 96 counts as ink.
        auto dark = [](const QImage &image, int x, int y) { return qGray(image.pixel(x, y)) < 96; };
        QList<int> underlineRows;
        for (int y = 0; y < withKey.height(); ++y) {
            int marks = 0;
            int plainMarks = 0;
            for (int x = left; x < right; ++x) {
                marks += dark(withKey, x, y);
                plainMarks += dark(without, x, y);
            }
            // An underline row is dark across the letter's span, allowing two misses, in the
            // marked image and has no ink there in the plain one.
            if (marks >= right - left - 2 && plainMarks == 0)
                underlineRows << y;
            for (int x = right + 2; x < withKey.width(); ++x)
                QVERIFY(!dark(withKey, x, y) || dark(without, x, y) || !underlineRows.contains(y));
        }
        QVERIFY(!underlineRows.isEmpty());
        // The line must lie in the lower half and be at most two rows thick.
        QVERIFY(underlineRows.first() > withKey.height() / 2);
        QVERIFY(underlineRows.last() - underlineRows.first() <= 1);
    }

    void focusRectangle_data()
    {
        QTest::addColumn<bool>("focusRectangle");
        QTest::newRow("drawn") << true;
        QTest::newRow("switched off") << false;
    }
    // Compares renders with and without focus at the same caption-free face.
    void focusRectangle()
    {
        QFETCH(bool, focusRectangle);
        Holder holder;
        holder.button->setCaption(QString());
        holder.button->setFocusRectangle(focusRectangle);
        QVERIFY(holder.activate());
        holder.button->clearFocus();
        const QImage before = holder.render();
        holder.button->setFocus();
        QTRY_VERIFY(holder.button->hasFocus());
        const QImage after = holder.render();

        // The rectangle starts at (4, 3) and ends at (75, 20) for the default 81x25 button.
        const QRect textRect(4, 3, 81 - 9, 25 - 7);
        for (const QPoint p : { textRect.topLeft(), textRect.topLeft() + QPoint(2, 0),
                 textRect.topLeft() + QPoint(0, 2), textRect.bottomRight() }) {
            // A drawn focus rectangle inverts its pixels; only the RGB bits are compared, alpha is
            // ignored.
            const QRgb inverted = ~before.pixel(p) & 0xFFFFFF;
            QCOMPARE(
                after.pixel(p) & 0xFFFFFF, focusRectangle ? inverted : before.pixel(p) & 0xFFFFFF);
        }
        // The pixel between two dots, and the face centre, must stay as they were, so the outline
        // is dotted and unfilled.
        const QPoint gap = textRect.topLeft() + QPoint(1, 0);
        QCOMPARE(after.pixel(gap), before.pixel(gap));
        const QPoint face = textRect.center();
        QCOMPARE(after.pixel(face), before.pixel(face));

        holder.button->clearFocus();
        // Losing focus must restore exactly the unfocused image.
        QCOMPARE(holder.render(), before);
    }
};

// Builds the application object widgets need and runs each private slot as a test, with its _data
// slot first.
QTEST_MAIN(tst_Command)
#include "tst_command.moc"
