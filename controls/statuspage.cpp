/*
 * Builds the page as a grid. The mode button spans all four columns of row 0; the two side-by-side
 * pairs share row 2, and the wide labels and boxes fill rows 4 to 8. Empty rows 1, 3 and 6 have
 * only a minimum height, so they act as fixed gaps. Row 9 takes all spare height, which keeps the
 * controls at the top. Columns 1 and 3, where the paired boxes sit, share the spare width.
 * paintEvent then draws two edge lines over the frame.
 */
#include "controls/statuspage.h"

#include "controls/command.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

namespace {

constexpr int PageMargin = 6;
// paintEvent also uses this height, so the left-edge line ends level with the bottom of the mode
// button.
constexpr int ModeButtonHeight = 28;
const QColor BoxBackground(224, 224, 224);

QFont arial(bool bold = false)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(8.25);
    font.setBold(bold);
    return font;
}

QLineEdit *newBox(QWidget *parent, const char *name)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setReadOnly(true);
    box->setAlignment(Qt::AlignCenter);
    box->setFont(arial(true));
    // NoFocus keeps these read-only boxes out of the tab chain.
    box->setFocusPolicy(Qt::NoFocus);
    QPalette palette = box->palette();
    // Base is the role a line edit fills its text area with, so this gives the boxes their grey.
    palette.setColor(QPalette::Base, BoxBackground);
    box->setPalette(palette);
    return box;
}

QLabel *newLabel(QWidget *parent, const char *caption)
{
    auto *label = new QLabel(QLatin1String(caption), parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(arial());
    return label;
}

} // namespace

StatusPage::StatusPage(QWidget *parent)
    : QFrame(parent)
    , m_cmdMode(new Command(this))
    , m_txtMessageSent(newBox(this, "txtMessageSent"))
    , m_txtMessageReceived(newBox(this, "txtMessageReceived"))
    , m_txtRoomChange(newBox(this, "txtRoomChange"))
    , m_txtSentAt(newBox(this, "txtSentAt"))
{
    setObjectName(QStringLiteral("fStatus"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    setFont(arial());

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(PageMargin, PageMargin, PageMargin, PageMargin);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(3);

    m_cmdMode->setObjectName(QStringLiteral("cmdMode"));
    m_cmdMode->setFont(arial());
    m_cmdMode->setFixedHeight(ModeButtonHeight);
    grid->addWidget(m_cmdMode, 0, 0, 1, 4);
    // Row 1 holds no widget, so this minimum sets its height: a 4-pixel gap under the mode button.
    grid->setRowMinimumHeight(1, 4);

    grid->addWidget(newLabel(this, "Sent :"), 2, 0);
    grid->addWidget(m_txtMessageSent, 2, 1);
    grid->addWidget(newLabel(this, "Received :"), 2, 2);
    grid->addWidget(m_txtMessageReceived, 2, 3);
    grid->setRowMinimumHeight(3, 6);
    grid->addWidget(newLabel(this, "Last Room Change at :"), 4, 0, 1, 4);
    grid->addWidget(m_txtRoomChange, 5, 0, 1, 4);
    grid->setRowMinimumHeight(6, 6);
    grid->addWidget(newLabel(this, "Last Message Sent at :"), 7, 0, 1, 4);
    grid->addWidget(m_txtSentAt, 8, 0, 1, 4);
    grid->setRowStretch(9, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
}

void StatusPage::paintEvent(QPaintEvent *event)
{
    // The frame is painted first, so the lines drawn next lie on top of it.
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(0, 0, width() - 1, 0);
    // The button's row starts below the 6-pixel margin and is 28 pixels high, so this line runs
    // from y 0 to 6 + 28 = 34.
    painter.drawLine(0, 0, 0, PageMargin + ModeButtonHeight);
}
