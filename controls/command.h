#pragma once

#include "controls/olecolor.h"

#include <QWidget>

#include <functional>

class QShortcut;
class QTimer;

// A push button with curved corners, a two-colour gradient face and fading side borders.
// Colours are 0x00BBGGRR values (see OleColor).
class Command : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(quint32 BorderEndColor READ BorderEndColor WRITE setBorderEndColor NOTIFY
            BorderEndColorChanged)
    Q_PROPERTY(quint32 BorderStartColor READ BorderStartColor WRITE setBorderStartColor NOTIFY
            BorderStartColorChanged)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption NOTIFY CaptionChanged)
    Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabled NOTIFY EnabledChanged)
    Q_PROPERTY(bool FocusRectangle READ FocusRectangle WRITE setFocusRectangle NOTIFY
            FocusRectangleChanged)
    Q_PROPERTY(QFont Font READ font WRITE setFont NOTIFY FontChanged)
    Q_PROPERTY(quint32 GradientEndColor READ GradientEndColor WRITE setGradientEndColor NOTIFY
            GradientEndColorChanged)
    Q_PROPERTY(quint32 GradientStartColor READ GradientStartColor WRITE setGradientStartColor NOTIFY
            GradientStartColorChanged)

public:
    enum ButtonStates { Normal = 0, Pressed = 1, Hot = 2, Disabled = 3 };
    Q_ENUM(ButtonStates)

    static constexpr quint32 White = OleColor::rgb(255, 255, 255);
    static constexpr quint32 Black = OleColor::rgb(0, 0, 0);
    static constexpr quint32 LightGrey = OleColor::rgb(192, 192, 192);
    static constexpr quint32 Grey = OleColor::rgb(128, 128, 128);
    static constexpr quint32 DefaultGradientEnd = OleColor::rgb(70, 135, 208);
    // The dialogs' two face schemes: buttons along a dialog's bottom edge, and all others.
    static constexpr quint32 LightBlue = OleColor::rgb(192, 192, 255);
    static constexpr quint32 LightRed = OleColor::rgb(255, 192, 192);

    explicit Command(QWidget *parent = nullptr);
    // A button as the dialogs place it: its name and caption, MS Sans Serif 8.25 points (a sans
    // serif where that is missing), a grey border end and the given face end colour (LightBlue
    // or LightRed); the rest at the defaults.
    static Command *create(
        QWidget *parent, const char *name, const QString &caption, quint32 gradientEnd);

    quint32 BorderEndColor() const { return m_borderEndColor; }
    void setBorderEndColor(quint32 colour);
    quint32 BorderStartColor() const { return m_borderStartColor; }
    void setBorderStartColor(quint32 colour);
    QString Caption() const { return m_caption; }
    void setCaption(const QString &caption);
    // Written through QWidget::setEnabled, so a disabled holder greys the button as well.
    bool Enabled() const { return isEnabled(); }
    bool FocusRectangle() const { return m_focusRectangle; }
    void setFocusRectangle(bool on);
    quint32 GradientEndColor() const { return m_gradientEndColor; }
    void setGradientEndColor(quint32 colour);
    quint32 GradientStartColor() const { return m_gradientStartColor; }
    void setGradientStartColor(quint32 colour);

    ButtonStates ButtonState() const { return m_buttonState; }

    // Finds the widget under the mouse pointer for the hover poll; replaceable where the
    // platform cannot move the pointer (offscreen tests).
    using PointerLookup = std::function<QWidget *()>;
    void setPointerLookup(PointerLookup lookup);

    QSize sizeHint() const override;

Q_SIGNALS:
    void MouseDown(short Button, short Shift, float X, float Y);
    void MouseUp(short Button, short Shift, float X, float Y);
    void MouseMove(short Button, short Shift, float X, float Y);
    void Click();
    void DblClick();
    void MouseEnter();
    void MouseExit();

    void BorderEndColorChanged();
    void BorderStartColorChanged();
    void CaptionChanged();
    void EnabledChanged();
    void FocusRectangleChanged();
    void FontChanged();
    void GradientEndColorChanged();
    void GradientStartColorChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void setColour(quint32 &property, quint32 colour, void (Command::*changed)());
    void prepareColours();
    void setAccessKey();
    void layOut();
    void redraw() { update(); }
    void hoverPollTick();
    void accessKeyPressed();

    quint32 m_borderEndColor = White;
    quint32 m_borderStartColor = Black;
    QString m_caption;
    bool m_focusRectangle = true;
    quint32 m_gradientEndColor = DefaultGradientEnd;
    quint32 m_gradientStartColor = White;

    ButtonStates m_buttonState = Normal;
    bool m_hovering = false;
    short m_heldButton = 0;
    bool m_clickPending = false;
    bool m_hasFocus = false;

    QColor m_faceStart, m_faceEnd, m_borderStart, m_borderEnd;
    QShortcut *m_accessKey;
    QTimer *m_hoverPoll;
    PointerLookup m_pointerLookup;
};
