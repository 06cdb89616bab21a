/*
 * ActivityChart paints the hourly counts of a BotActivity as stacked bars, with a two-line legend
 * above and a scale whose top scaleTop rounds up from the largest hourly sum. ActivityWindow puts
 * the chart over a plain-text totals label and redraws both through refresh, which runs on the
 * activity's changed signal, every minute from a timer, and once at construction. Both classes
 * hold the activity in a QPointer, so painting and refresh check for null and draw or show nothing
 * once it is gone. The window centres itself over its owner only at its first showing.
 */
#include "window/activitywindow.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

// AxisWidth is the column left of the plot that holds the scale labels; BarGap is the pixels left
// empty between neighbouring bars.
constexpr int Margin = 8;
constexpr int AxisWidth = 36;
constexpr int BarGap = 3;

} // namespace

ActivityChart::ActivityChart(BotActivity *activity, QWidget *parent)
    : QWidget(parent)
    , m_activity(activity)
{
    setObjectName(QStringLiteral("activityChart"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

QColor ActivityChart::colour(BotActivity::Kind kind)
{
    switch (kind) {
    case BotActivity::AnsweredFromTraining:
        return QColor(0x2e, 0x7d, 0x32);
    case BotActivity::AnsweredWithDefault:
        return QColor(0xef, 0x6c, 0x00);
    case BotActivity::OverLimit:
        return QColor(0xc6, 0x28, 0x28);
    case BotActivity::RoomPost:
        return QColor(0x15, 0x65, 0xc0);
    case BotActivity::AutoIM:
        return QColor(0x6a, 0x1b, 0x9a);
    case BotActivity::KindCount:
        break;
    }
    return Qt::black;
}

// Tries 5, 10 and 20 times each power of ten in turn: for 37 it fails 5, 10 and 20, then returns
// 50; for 0 it returns 5. Once step passes a hundredth of the type's maximum, the sum itself is
// returned unrounded.
quint64 ActivityChart::scaleTop(quint64 largest)
{
    quint64 step = 1;
    for (;;) {
        for (const quint64 factor : { 5, 10, 20 }) {
            if (largest <= step * factor)
                return step * factor;
        }
        if (step > (std::numeric_limits<quint64>::max() / 100))
            return largest;
        step *= 10;
    }
}

QSize ActivityChart::sizeHint() const
{
    return QSize(560, 260);
}

QSize ActivityChart::minimumSizeHint() const
{
    return QSize(320, 180);
}

void ActivityChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QFontMetrics metrics(font());
    const int line = metrics.height();

    // The legend along the top.
    int x = Margin + AxisWidth;
    const int legendY = Margin;
    for (int k = 0; k < BotActivity::KindCount; ++k) {
        const auto kind = BotActivity::Kind(k);
        const QString name = BotActivity::kindName(kind);
        painter.fillRect(QRect(x, legendY + (line - 10) / 2, 10, 10), colour(kind));
        x += 14;
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QPoint(x, legendY + metrics.ascent()), name);
        x += metrics.horizontalAdvance(name) + 12;
        // After the third kind the rest go on a second line; the translate moves them down, and
        // resetTransform below undoes it before the plot is drawn.
        if (k == 2) {
            // The legend takes two lines: the PMs, then the rest.
            x = Margin + AxisWidth;
            painter.translate(0, line + 2);
        }
    }
    painter.resetTransform();

    // The plot starts below the two legend lines and stops one line short of the bottom, which
    // holds the hour labels.
    const QRect plot(Margin + AxisWidth, Margin + 2 * (line + 2) + 6,
        width() - 2 * Margin - AxisWidth, height() - 2 * Margin - 3 * (line + 2) - 6);
    // With fewer pixels than hours a bar would have no width, so nothing is plotted; the same
    // happens once the activity is gone.
    if (plot.width() < BotActivity::Hours || plot.height() < 10 || !m_activity)
        return;

    const QList<BotActivity::Hour> hours = m_activity->hours();
    quint64 largest = 0;
    for (const BotActivity::Hour &hour : hours) {
        quint64 sum = 0;
        for (const quint64 n : hour.counts)
            sum += n;
        largest = std::max(largest, sum);
    }
    // top is never below 5, so the heights below never divide by zero.
    const quint64 top = scaleTop(largest);

    // The scale: lines at a quarter, half, three quarters and the top.
    painter.setPen(QColor(0xdd, 0xdd, 0xdd));
    for (int q = 1; q <= 4; ++q) {
        const int y = plot.bottom() - plot.height() * q / 4;
        painter.drawLine(plot.left(), y, plot.right(), y);
    }
    painter.setPen(palette().color(QPalette::WindowText));
    // Only the bottom, middle and top are labelled: with top 5 they read 0, 2.5 and 5.
    for (int q = 0; q <= 4; q += 2) {
        const int y = plot.bottom() - plot.height() * q / 4;
        const QString label = QString::number(double(top) * q / 4, 'g', 6);
        painter.drawText(QRect(Margin, y - line / 2, AxisWidth - 4, line),
            Qt::AlignRight | Qt::AlignVCenter, label);
    }

    // The bars, oldest on the left; the kinds stacked from the bottom in their order.
    const double slot = double(plot.width()) / BotActivity::Hours;
    for (int i = 0; i < hours.size(); ++i) {
        // left comes from the fractional slot each time, so rounding does not build up: a
        // 300-pixel plot gives slots of 12.5 and bars 9 pixels wide.
        const int left = plot.left() + int(slot * i) + BarGap / 2;
        const int barWidth = std::max(1, int(slot) - BarGap);
        quint64 below = 0;
        for (int k = 0; k < BotActivity::KindCount; ++k) {
            const quint64 n = hours.at(i).counts[size_t(k)];
            if (n == 0)
                continue;
            // y0 is where the kinds already stacked end and y1 where this kind ends, so each
            // kind's segment sits on the one below; kinds with no count were skipped and draw
            // nothing.
            const int y0 = plot.bottom() - int(double(plot.height()) * double(below) / double(top));
            below += n;
            const int y1 = plot.bottom() - int(double(plot.height()) * double(below) / double(top));
            painter.fillRect(QRect(QPoint(left, y1), QPoint(left + barWidth - 1, y0)),
                colour(BotActivity::Kind(k)));
        }
        // Every third hour named beneath its bar.
        const int hour = hours.at(i).start.time().hour();
        if (hour % 3 == 0) {
            painter.drawText(QRect(left - 10, plot.bottom() + 2, barWidth + 20, line),
                Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0')));
        }
    }
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
}

const QString ActivityWindow::Title = QStringLiteral("Activity");

ActivityWindow::ActivityWindow(BotActivity *activity, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_activity(activity)
    , m_chart(new ActivityChart(activity, this))
    , m_totals(new QLabel(this))
    , m_hourTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("activityWindow"));
    setWindowTitle(Title);
    setAttribute(Qt::WA_DeleteOnClose);
    m_totals->setObjectName(QStringLiteral("activityTotals"));
    m_totals->setTextFormat(Qt::PlainText);
    m_totals->setWordWrap(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_chart, 1);
    layout->addWidget(m_totals);

    // Without an activity only the timer calls refresh.
    if (activity)
        connect(activity, &BotActivity::changed, this, &ActivityWindow::refresh);
    // The bars move on with the clock when nothing is counted.
    m_hourTimer->setInterval(60 * 1000);
    connect(m_hourTimer, &QTimer::timeout, this, &ActivityWindow::refresh);
    m_hourTimer->start();
    // The label and chart are filled before the window is first shown.
    refresh();
}

void ActivityWindow::showEvent(QShowEvent *event)
{
    // Only the first showing places the window, so a window the user has moved stays where it is
    // when shown again.
    if (!m_placed) {
        m_placed = true;
        placeOverOwner();
    }
    QWidget::showEvent(event);
}

void ActivityWindow::placeOverOwner()
{
    const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (!owner)
        return;
    // The size it will show at: the layout settled first (the totals' wrapped height).
    if (layout())
        layout()->activate();
    // A size set by the caller is kept; otherwise the window takes the size its layout asks for.
    if (!testAttribute(Qt::WA_Resized))
        adjustSize();
    QRect placed(QPoint(0, 0), size());
    placed.moveCenter(owner->geometry().center());
    if (const QScreen *screen = owner->screen()) {
        const QRect area = screen->availableGeometry();
        // qMax keeps the bounds in order when the window is wider or taller than the screen's
        // area, pinning it to the left or top edge.
        placed.moveLeft(qBound(
            area.left(), placed.left(), qMax(area.left(), area.right() - placed.width() + 1)));
        placed.moveTop(qBound(
            area.top(), placed.top(), qMax(area.top(), area.bottom() - placed.height() + 1)));
    }
    // move() places the frame: the inner area, the one centred, lies inside it.
    move(placed.topLeft() - (geometry().topLeft() - pos()));
}

void ActivityWindow::refresh()
{
    // With the activity gone the label is emptied, and the chart then draws only its legend.
    m_totals->setText(m_activity ? QStringLiteral("Since the start: ") + m_activity->totalsLine()
                                 : QString());
    m_chart->update();
}
