/*
 * Switches a tab bar between one-line and two-line captions by comparing the strip's width with
 * the width every caption needs on one line. followWidth re-checks this after each resize,
 * insertion and removal. Only when the answer changes does it store it in m_oneLine and force a
 * relayout. tabSizeHint and paintEvent both read the mode through shownLines, so tab sizes and
 * drawn text always agree. Expanding tabs then share out the strip's width.
 */
#include "controls/tabstrip.h"

#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStyleOptionTab>

#include <cstdlib>

namespace {

constexpr int TextMargin = 4;

} // namespace

TabStrip::TabStrip(QWidget *parent)
    : QTabBar(parent)
{
    setExpanding(true);
    setDrawBase(false);
    setUsesScrollButtons(false);
    setElideMode(Qt::ElideNone);
}

// Keeps the blank at position i that minimises |size − 2i|, the one nearest the middle; the strict
// comparison lets the first of two equal blanks win. "Last Room Change" has 16 characters and
// blanks at 4 and 9, giving 8 and 2, so it breaks into "Last Room" and "Change". An empty caption
// comes back as one empty line.
QStringList TabStrip::captionLines(const QString &caption)
{
    qsizetype best = -1;
    for (qsizetype i = caption.indexOf(QLatin1Char(' ')); i >= 0;
         i = caption.indexOf(QLatin1Char(' '), i + 1)) {
        if (best < 0 || std::abs(caption.size() - 2 * i) < std::abs(caption.size() - 2 * best))
            best = i;
    }
    if (best < 0)
        return { caption };
    return { caption.left(best), caption.mid(best + 1) };
}

// Each term equals the width tabSizeHint gives a one-line tab, so the strip switches to one line
// exactly where those tabs fit.
int TabStrip::oneLineWidth() const
{
    const QFontMetrics metrics(font());
    int width = 0;
    for (int i = 0; i < count(); ++i)
        width += metrics.horizontalAdvance(tabText(i)) + 2 * TextMargin;
    return width;
}

QStringList TabStrip::shownLines(const QString &caption) const
{
    return m_oneLine ? QStringList { caption } : captionLines(caption);
}

QSize TabStrip::tabSizeHint(int index) const
{
    const QFontMetrics metrics(font());
    const QStringList lines = shownLines(tabText(index));
    int width = 0;
    for (const QString &line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    // Two margins on one line, three on two. With a line spacing of 15, that is 15 + 8 = 23 pixels
    // for one line and 30 + 12 = 42 for two.
    return QSize(width + 2 * TextMargin,
        int(lines.size()) * metrics.lineSpacing() + (m_oneLine ? 2 : 3) * TextMargin);
}

void TabStrip::resizeEvent(QResizeEvent *event)
{
    // The mode is settled before the base handler, so the base handler's layout already uses
    // heights that fit the new width.
    followWidth();
    QTabBar::resizeEvent(event);
}

void TabStrip::tabInserted(int index)
{
    // The base call comes first, so count() and the captions already include the new tab when the
    // width is checked.
    QTabBar::tabInserted(index);
    followWidth();
}

void TabStrip::tabRemoved(int index)
{
    QTabBar::tabRemoved(index);
    followWidth();
}

void TabStrip::followWidth()
{
    const bool fits = oneLine();
    // Leaving unchanged modes alone stops every resize from forcing a full relayout.
    if (fits == m_oneLine)
        return;
    m_oneLine = fits;
    // The tabs are laid out anew with their new heights (setting the elide mode is the tab bar's
    // way to do that), and the layout that holds the strip learns its new height.
    setElideMode(elideMode());
    updateGeometry();
}

QSize TabStrip::minimumTabSizeHint(int index) const
{
    // Equal to the preferred size, so the tab bar has no smaller size to squeeze a tab down to.
    return tabSizeHint(index);
}

void TabStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The selected tab last, over its neighbours' edges.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < count(); ++i) {
            // Pass 0 draws every tab but the current one; pass 1 draws only the current one.
            if ((i == currentIndex()) != (pass == 1))
                continue;
            QStyleOptionTab option;
            initStyleOption(&option, i);
            const QString caption = option.text;
            // The text is cleared so the style draws only the tab's shape; the caption is then
            // drawn here, broken into lines by shownLines.
            option.text.clear();
            style()->drawControl(QStyle::CE_TabBarTabShape, &option, &painter, this);
            QRect textRect = option.rect.adjusted(TextMargin, TextMargin, -TextMargin, -TextMargin);
            // A tab behind the selected one stands a little lower.
            if (i != currentIndex())
                textRect.translate(
                    0, style()->pixelMetric(QStyle::PM_TabBarTabShiftVertical, &option, this));
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawText(
                textRect, Qt::AlignCenter, shownLines(caption).join(QLatin1Char('\n')));
            if (i == currentIndex() && hasFocus()) {
                QStyleOptionFocusRect focus;
                focus.initFrom(this);
                // The focus frame reaches 2 pixels past the text area on each side and stops 2
                // pixels short of its bottom.
                focus.rect = textRect.adjusted(-2, 0, 2, -2);
                style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
            }
        }
    }
}
