/*
 * Builds a dialog's help corner, a green "?" box and a "Need Help ?" label placed from one
 * top-left point, and makes the label behave as a link. One event filter watches both the label
 * and the dialog: entering or moving over the label paints it Hot, a mouse move over the dialog's
 * bare background paints it Cold, and a left-button release inside the label opens the help path
 * with the desktop's default handler. When that open fails, openFailed carries the path. The
 * object is parented to the dialog, so Qt deletes it with the dialog.
 */
#include "dialogs/helplink.h"

#include "core/product.h"
#include "dialogs/formparts.h"

#include <QDesktopServices>
#include <QDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QUrl>
using namespace FormParts;


// The label's two text colours: blue under the mouse, black at rest.
const QColor HelpLink::Hot(0, 0, 255);
const QColor HelpLink::Cold(0, 0, 0);

HelpLink::HelpLink(QDialog &dialog, const QPoint &topLeft)
    : QObject(&dialog)
    , m_dialog(dialog)
    , m_lblHelp(new QLabel(QStringLiteral("?"), &dialog))
    , m_lblHelpTitle(new QLabel(QStringLiteral("Need Help ?"), &dialog))
{
    m_lblHelp->setObjectName(QStringLiteral("lblHelp"));
    m_lblHelp->setGeometry(QRect(topLeft, QSize(22, 24)));
    m_lblHelp->setTextFormat(Qt::PlainText);
    m_lblHelp->setAlignment(Qt::AlignCenter);
    m_lblHelp->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_lblHelp->setFont(designFont(QStringLiteral("Arial Black"), 12, QFont::Black));
    QPalette palette = m_lblHelp->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Window, QColor(0, 128, 0));
    m_lblHelp->setPalette(palette);
    m_lblHelp->setAutoFillBackground(true);

    m_lblHelpTitle->setObjectName(QStringLiteral("lblHelpTitle"));
    // 28 px right of the box (22 px wide plus a 6 px gap) and 4 px down, so the 16 px label sits
    // centred beside the 24 px box.
    m_lblHelpTitle->setGeometry(topLeft.x() + 28, topLeft.y() + 4, 90, 16);
    m_lblHelpTitle->setTextFormat(Qt::PlainText);
    m_lblHelpTitle->setFont(designFont(QStringLiteral("Arial"), 8.25, QFont::Bold));
    m_lblHelpTitle->setCursor(Qt::PointingHandCursor);
    // Without tracking the label gets MouseMove only while a button is held; Enter alone still
    // turns it Hot.
    m_lblHelpTitle->setMouseTracking(true);
    // Starts Cold; only the mouse events below change it afterwards.
    setLinkColour(Cold);

    // The dialog reports the mouse over its own background only while it tracks the mouse.
    m_dialog.setMouseTracking(true);
    // The dialog's events drive the Cold reset and the title's events drive the hover and the
    // click.
    m_dialog.installEventFilter(this);
    m_lblHelpTitle->installEventFilter(this);
}

QString HelpLink::helpFilePath()
{
    return Product::helpFilePath();
}

bool HelpLink::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_lblHelpTitle) {
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::MouseMove:
            setLinkColour(Hot);
            break;
        case QEvent::MouseButtonRelease: {
            // A click: the left button released over the label that it was pressed on.
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton
                && m_lblHelpTitle->rect().contains(mouse->position().toPoint()))
                lblHelpTitle_Click();
            break;
        }
        default:
            break;
        }
    } else if (watched == &m_dialog && event->type() == QEvent::MouseMove) {
        // Only the dialog's own background: moving over its frames and controls changes nothing.
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (!m_dialog.childAt(mouse->position().toPoint()))
            setLinkColour(Cold);
    }
    // Nothing is consumed: the label and the dialog still get every event they watch.
    return QObject::eventFilter(watched, event);
}

void HelpLink::setLinkColour(const QColor &colour)
{
    QPalette palette = m_lblHelpTitle->palette();
    palette.setColor(QPalette::WindowText, colour);
    m_lblHelpTitle->setPalette(palette);
}

void HelpLink::lblHelpTitle_Click()
{
    const QString path = helpFilePath();
    // A local file URL lets the desktop choose the program; a false return is reported only
    // through openFailed.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        Q_EMIT openFailed(path);
}
