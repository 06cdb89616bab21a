#include "controls/command.h"

#include <QApplication>
#include <QCursor>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QShortcut>
#include <QStyle>
#include <QTimer>

namespace {

const QColor Background(192, 192, 192);

// Rectangles here are given by their edges, right and bottom excluded.
QRect edges(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

int blend(int from, int to, int step, int steps)
{
    // Rounded to nearest; the sum stays non-negative because it weighs two channel values.
    return (2 * (from * (steps - step) + to * step) + steps) / (2 * steps);
}

// First row exactly top, last row exactly bottom, straight in between.
void fillVerticalGradient(
    QPainter &painter, const QRect &rect, const QColor &top, const QColor &bottom)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    const int steps = rect.height() - 1;
    for (int row = 0; row <= steps; ++row) {
        const QColor colour = steps == 0 ? top
                                         : QColor(blend(top.red(), bottom.red(), row, steps),
                                             blend(top.green(), bottom.green(), row, steps),
                                             blend(top.blue(), bottom.blue(), row, steps));
        painter.fillRect(QRect(rect.left(), rect.top() + row, rect.width(), 1), colour);
    }
}

void fillSolid(QPainter &painter, const QRect &rect, const QColor &colour)
{
    if (rect.width() > 0 && rect.height() > 0)
        painter.fillRect(rect, colour);
}

// Every other pixel of the rectangle's edge inverted, starting at its top left corner.
void drawDottedFocusRect(QPainter &painter, const QRect &rect)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    QList<QPoint> dots;
    auto dot = [&](int x, int y) {
        if ((x - rect.left() + y - rect.top()) % 2 == 0)
            dots.append(QPoint(x, y));
    };
    for (int x = rect.left(); x <= rect.right(); ++x) {
        dot(x, rect.top());
        if (rect.bottom() != rect.top())
            dot(x, rect.bottom());
    }
    for (int y = rect.top() + 1; y < rect.bottom(); ++y) {
        dot(rect.left(), y);
        if (rect.right() != rect.left())
            dot(rect.right(), y);
    }
    painter.save();
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter.setPen(Qt::black);
    painter.drawPoints(dots.constData(), int(dots.size()));
    painter.restore();
}

// The window's outline: the rectangle with its corners curved along an ellipse 4 by 4 pixels.
// A pixel belongs to it when its centre lies inside the corner ellipse.
QRegion roundedOutline(int width, int height)
{
    constexpr double radius = 2;
    if (width < 2 * radius || height < 2 * radius)
        return QRegion(0, 0, width, height);
    QRegion outline(0, int(radius), width, height - 2 * int(radius));
    for (int row = 0; row < int(radius); ++row) {
        const double dy = row + 0.5 - radius;
        int inset = 0;
        while (inset < radius) {
            const double dx = inset + 0.5 - radius;
            if (dx * dx + dy * dy <= radius * radius)
                break;
            ++inset;
        }
        outline += QRect(inset, row, width - 2 * inset, 1);
        outline += QRect(inset, height - 1 - row, width - 2 * inset, 1);
    }
    return outline;
}

short buttonBit(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 4;
    default:
        return 0;
    }
}

short buttonBits(Qt::MouseButtons buttons)
{
    return short((buttons & Qt::LeftButton ? 1 : 0) | (buttons & Qt::RightButton ? 2 : 0)
        | (buttons & Qt::MiddleButton ? 4 : 0));
}

short shiftBits(Qt::KeyboardModifiers modifiers)
{
    return short((modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0)
        | (modifiers & Qt::AltModifier ? 4 : 0));
}

} // namespace

Command *Command::create(
    QWidget *parent, const char *name, const QString &caption, quint32 gradientEnd)
{
    auto *button = new Command(parent);
    button->setObjectName(QLatin1String(name));
    button->setCaption(caption);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    button->setFont(font);
    button->setBorderEndColor(Grey);
    button->setGradientEndColor(gradientEnd);
    return button;
}

Command::Command(QWidget *parent)
    : QWidget(parent)
    , m_caption(QStringLiteral("Command"))
    , m_accessKey(new QShortcut(this))
    , m_hoverPoll(new QTimer(this))
    , m_pointerLookup([] { return QApplication::widgetAt(QCursor::pos()); })
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);

    m_accessKey->setContext(Qt::WindowShortcut);
    connect(m_accessKey, &QShortcut::activated, this, &Command::accessKeyPressed);
    // Buttons sharing a key take the focus in turn instead of clicking.
    connect(m_accessKey, &QShortcut::activatedAmbiguously, this,
        [this] { setFocus(Qt::ShortcutFocusReason); });

    m_hoverPoll->setInterval(1);
    connect(m_hoverPoll, &QTimer::timeout, this, &Command::hoverPollTick);

    prepareColours();
    setAccessKey();
    resize(sizeHint());
    layOut();
}

void Command::setBorderEndColor(quint32 colour)
{
    setColour(m_borderEndColor, colour, &Command::BorderEndColorChanged);
}

void Command::setBorderStartColor(quint32 colour)
{
    setColour(m_borderStartColor, colour, &Command::BorderStartColorChanged);
}

void Command::setGradientEndColor(quint32 colour)
{
    setColour(m_gradientEndColor, colour, &Command::GradientEndColorChanged);
}

void Command::setGradientStartColor(quint32 colour)
{
    setColour(m_gradientStartColor, colour, &Command::GradientStartColorChanged);
}

void Command::setColour(quint32 &property, quint32 colour, void (Command::*changed)())
{
    // A system colour is fixed at its current value from now on.
    const quint32 direct = OleColor::toDirect(colour, palette());
    if (property == direct)
        return;
    property = direct;
    prepareColours();
    redraw();
    Q_EMIT(this->*changed)();
}

void Command::setCaption(const QString &caption)
{
    if (m_caption == caption)
        return;
    m_caption = caption;
    setAccessKey();
    redraw();
    Q_EMIT CaptionChanged();
}

void Command::setFocusRectangle(bool on)
{
    if (m_focusRectangle == on)
        return;
    m_focusRectangle = on;
    redraw();
    Q_EMIT FocusRectangleChanged();
}

void Command::setPointerLookup(PointerLookup lookup)
{
    m_pointerLookup = std::move(lookup);
}

QSize Command::sizeHint() const
{
    return QSize(81, 25);
}

void Command::prepareColours()
{
    m_faceStart = OleColor::toColor(m_gradientStartColor);
    m_faceEnd = OleColor::toColor(m_gradientEndColor);
    m_borderStart = OleColor::toColor(m_borderStartColor);
    m_borderEnd = OleColor::toColor(m_borderEndColor);
}

void Command::setAccessKey()
{
    // "&&" stands for a plain "&", as it is drawn; a caption without a key clears the old one.
    m_accessKey->setKey(QKeySequence::mnemonic(m_caption));
}

void Command::layOut()
{
    setMask(roundedOutline(width(), height()));
    setAccessKey();
    // Qt sends the first resize only when a hidden button is shown, possibly after the holder
    // has disabled it: keep the disabled look then.
    m_buttonState = isEnabled() ? Normal : Disabled;
    redraw();
}

void Command::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();

    painter.fillRect(rect(), Background);

    // The face reaches the side borders: one pixel at each end, and the column at the right
    // edge that shows the background.
    const bool endOnTop = m_buttonState == Normal;
    fillVerticalGradient(painter, edges(1, 2, w - 2, h - 3), endOnTop ? m_faceEnd : m_faceStart,
        endOnTop ? m_faceStart : m_faceEnd);

    // A 2-pixel line on row 1 covers rows 0 and 1; the one on row H - 2 covers H - 3 and H - 2.
    fillSolid(painter, edges(0, 0, w, 2), m_borderStart);
    fillSolid(painter, edges(0, h - 3, w, h - 1), m_borderStart);
    // The side borders fade from the start colour at the top and bottom lines to the end colour
    // two thirds of the way down, where the lower half begins.
    const int m = (2 * h + 1) / 3; // two thirds of H, to the nearest pixel
    for (const int x : { 0, w - 2 }) {
        fillVerticalGradient(painter, edges(x, 0, x + 1, m), m_borderStart, m_borderEnd);
        fillVerticalGradient(painter, edges(x, m, x + 1, h - 2), m_borderEnd, m_borderStart);
    }

    const QRect textRect = edges(4, 3, w - 5, h - 4);
    if (m_hasFocus && m_focusRectangle)
        drawDottedFocusRect(painter, textRect);

    QPalette captionPalette = palette();
    captionPalette.setCurrentColorGroup(QPalette::Active);
    style()->drawItemText(&painter, textRect,
        Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, captionPalette, true,
        m_caption, QPalette::ButtonText);
}

void Command::resizeEvent(QResizeEvent *)
{
    layOut();
}

void Command::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::EnabledChange:
        if (isEnabled()) {
            setGradientStartColor(White);
            m_buttonState = Normal;
        } else {
            m_buttonState = Disabled;
            m_hovering = false;
            m_hoverPoll->stop();
            setGradientStartColor(LightGrey);
        }
        redraw();
        Q_EMIT EnabledChanged();
        break;
    case QEvent::FontChange:
        redraw();
        Q_EMIT FontChanged();
        break;
    default:
        break;
    }
}

void Command::mousePressEvent(QMouseEvent *event)
{
    m_heldButton = buttonBit(event->button());
    if (event->button() == Qt::LeftButton)
        m_clickPending = true;
    if (m_buttonState != Pressed) {
        m_buttonState = Pressed;
        redraw();
    }
    Q_EMIT MouseDown(m_heldButton, shiftBits(event->modifiers()), float(event->position().x()),
        float(event->position().y()));
}

void Command::mouseReleaseEvent(QMouseEvent *event)
{
    const QPointer<Command> alive(this);
    Q_EMIT MouseUp(buttonBit(event->button()), shiftBits(event->modifiers()),
        float(event->position().x()), float(event->position().y()));
    if (!alive)
        return;
    m_heldButton = 0;
    m_buttonState = Normal;
    redraw();

    // The platform's click: the left button pressed and released over the button.
    if (event->button() == Qt::LeftButton && m_clickPending) {
        m_clickPending = false;
        if (mask().contains(event->position().toPoint()))
            Q_EMIT Click();
    }
}

void Command::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click raises DblClick in place of MouseDown, and its
    // release no Click.
    if (event->button() != Qt::LeftButton) {
        mousePressEvent(event);
        return;
    }
    m_clickPending = false;
    Q_EMIT DblClick();
}

void Command::mouseMoveEvent(QMouseEvent *event)
{
    const QPointer<Command> alive(this);
    const short button = buttonBits(event->buttons());
    const float x = float(event->position().x());
    const float y = float(event->position().y());
    Q_EMIT MouseMove(button, shiftBits(event->modifiers()), x, y);
    if (!alive)
        return;

    // Looks set here show at the next redraw; only entering redraws at once.
    m_buttonState = Hot;
    if (button == 0 || button == 1) {
        if (x < 0 || y < 0 || x > width() || y > height()) {
            m_buttonState = Normal;
        } else {
            if (button == 1)
                m_buttonState = Pressed;
            if (!m_hovering) {
                m_hovering = true;
                Q_EMIT MouseEnter();
                if (!alive)
                    return;
                redraw();
            }
        }
    }
    m_hoverPoll->start();
}

void Command::hoverPollTick()
{
    if (m_pointerLookup() == this)
        return;
    m_hoverPoll->stop();
    m_hovering = false;
    m_buttonState = Normal;
    redraw();
    Q_EMIT MouseExit();
}

void Command::accessKeyPressed()
{
    m_buttonState = Pressed;
    redraw();
    Q_EMIT Click();
}

void Command::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    m_hasFocus = true;
    redraw();
}

void Command::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    m_hasFocus = false;
    redraw();
}
