/*
 * Builds the about box in code: an icon, the title, the web address and a notice, placed at fixed
 * spots on a white 260x206 tool window, with an etched line drawn under the header. The address
 * label has no link behaviour of its own. An event filter installed on it detects a left click,
 * and lblVersion_Click hands the address to the desktop's URL handler, emitting openFailed when
 * that fails.
 */
#include "dialogs/frmAbout.h"

#include "core/product.h"
#include "dialogs/formparts.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QUrl>

using namespace FormParts;

namespace {

const char Notice[] = "Natterly is nothing more than an add-on to Yahoo's messaging service. "
                      "It was never meant to be an advertising bot. "
                      "Its author accepts no responsibility for anyone who uses it as one. "
                      "It was written purely for fun.";

constexpr int IconSize = 32;
// The etched line between the header and the notice: its grey row.
constexpr int SeparatorTop = 55;

// Labels draw no background of their own by default; auto-fill makes them paint the Window colour
// set here.
void setColours(QWidget *widget, const QColor &text, const QColor &background)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Window, background);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

frmAbout::frmAbout(QWidget *parent)
    : QDialog(parent)
    , m_picIcon(new QLabel(this))
    , m_lblTitle(new QLabel(QString::fromLatin1(Product::Title), this))
    , m_lblVersion(new QLabel(QString::fromLatin1(Product::WebAddress), this))
    , m_Label1(new QLabel(QString::fromLatin1(Notice), this))
    , m_cmdOK(new QPushButton(QStringLiteral("OK"), this))
{
    setObjectName(QStringLiteral("frmAbout"));
    setUpToolWindow(*this, QStringLiteral("About %1").arg(QString::fromLatin1(Product::Title)),
        QSize(260, 206));
    setColours(this, Qt::black, Qt::white);

    m_picIcon->setObjectName(QStringLiteral("picIcon"));
    m_picIcon->move(8, 8);
    // When the application has no window icon, the icon label shrinks to nothing and the title
    // keeps its place.
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull()) {
        // The pixmap is made at the screen's pixel ratio, so it stays sharp on high-DPI screens;
        // at a ratio of 2 it holds 64x64 pixels, and deviceIndependentSize gives back 32x32 for
        // the label.
        const QPixmap picture = icon.pixmap(QSize(IconSize, IconSize), devicePixelRatioF());
        m_picIcon->setPixmap(picture);
        m_picIcon->resize(picture.deviceIndependentSize().toSize());
    } else {
        m_picIcon->resize(0, 0);
    }

    m_lblTitle->setObjectName(QStringLiteral("lblTitle"));
    m_lblTitle->setGeometry(48, 5, 204, 28);
    m_lblTitle->setTextFormat(Qt::PlainText);
    m_lblTitle->setFont(designFont(QStringLiteral("Arial Black"), 14.25, QFont::Black));
    setColours(m_lblTitle, Qt::black, Qt::white);

    m_lblVersion->setObjectName(QStringLiteral("lblVersion"));
    m_lblVersion->setGeometry(48, 33, 204, 16);
    m_lblVersion->setTextFormat(Qt::PlainText);
    m_lblVersion->setCursor(Qt::PointingHandCursor);
    // Blue text and the pointing-hand cursor are what make the plain label look like a link.
    setColours(m_lblVersion, QColor(0, 0, 255), Qt::white);
    m_lblVersion->installEventFilter(this);

    m_Label1->setObjectName(QStringLiteral("Label1"));
    m_Label1->setGeometry(8, 66, 244, 96);
    m_Label1->setTextFormat(Qt::PlainText);
    m_Label1->setAlignment(Qt::AlignCenter);
    m_Label1->setWordWrap(true);
    m_Label1->setMargin(4);
    m_Label1->setFrameStyle(QFrame::Box | QFrame::Plain);
    // A light grey, boxed panel with a 4-pixel margin keeps the wrapped notice clear of the frame.
    setColours(m_Label1, Qt::black, QColor(224, 224, 224));

    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdOK->setGeometry(177, 172, 75, 25);
    // Enter clicks the default button; Escape rejects, which closes the box as well.
    m_cmdOK->setDefault(true);
    // Set before the dialog is shown, this makes OK the widget that takes focus once the window is
    // activated.
    m_cmdOK->setFocus();
    // Accepting only hides the box; it is not set to delete itself on close.
    connect(m_cmdOK, &QPushButton::clicked, this, &QDialog::accept);
}

bool frmAbout::eventFilter(QObject *watched, QEvent *event)
{
    // A click: the left button released over the label that it was pressed on.
    if (watched == m_lblVersion && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // The release position is in the label's coordinates; a press that is dragged off the
        // label before release opens nothing.
        if (mouse->button() == Qt::LeftButton
            && m_lblVersion->rect().contains(mouse->position().toPoint()))
            lblVersion_Click();
    }
    // The event is passed on, so the label still handles it as usual.
    return QDialog::eventFilter(watched, event);
}

void frmAbout::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    // The grey row at y 55 and the two white rows under it lie between the address, which ends at
    // y 49, and the notice, which starts at y 66. They are painted after the base class, so they
    // lie over the background.
    painter.fillRect(QRect(0, SeparatorTop, width(), 1), QColor(128, 128, 128));
    painter.fillRect(QRect(0, SeparatorTop + 1, width(), 2), Qt::white);
}

void frmAbout::lblVersion_Click()
{
    const QString address = QString::fromLatin1(Product::WebAddress);
    // openUrl reports false when the desktop has no program for the address.
    if (!QDesktopServices::openUrl(QUrl(address)))
        Q_EMIT openFailed(address);
}
