/*
 * Builds the widgets and windows that the dialogs share: fonts, a fixed tool window, buttons,
 * labels, labelled text boxes, an input box and plain-text tooltips. Each helper creates its
 * widget as a child of the given parent, so Qt's parent ownership frees it with the parent.
 * ToolDialog swallows a bare Escape and turns reject() into close(). ListClickFilter watches a
 * list's viewport for left-button releases. MessageList sets up a single-selection report view
 * that drops its selection when the current row is removed and shows its own plain-text tooltips.
 */
#include "dialogs/formparts.h"

#include "controls/command.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QToolTip>

namespace FormParts {

QFont designFont(const QString &family, qreal pointSize, QFont::Weight weight)
{
    QFont font(family);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    font.setWeight(weight);
    return font;
}

void setUpToolWindow(QDialog &dialog, const QString &title, const QSize &clientSize)
{
    // Qt::Tool keeps the window out of the task bar. CustomizeWindowHint with only the title and
    // close hints leaves no minimise or maximise buttons.
    dialog.setWindowFlags(Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
        | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dialog.setWindowTitle(title);
    dialog.setFont(designFont(QStringLiteral("Arial"), 8.25));
    // Minimum and maximum become equal, so the operator cannot resize the dialog; FormStretch
    // lifts both limits again for dialogs that may grow.
    dialog.setFixedSize(clientSize);

    const QWidget *owner = dialog.parentWidget();
    // With no screen at all (a null primary screen), the dialog is left where it is.
    QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        // Example: an available area of 1920x1040 at the origin has its centre at (959, 519), so a
        // 260x206 dialog is moved to (829, 416).
        dialog.move(area.center() - QPoint(clientSize.width() / 2, clientSize.height() / 2));
    }
}

Command *button(QWidget *parent, const char *name, const QString &caption, quint32 gradientEnd,
    const QRect &geometry)
{
    Command *command = Command::create(parent, name, caption, gradientEnd);
    command->setGeometry(geometry);
    return command;
}

QLabel *label(QWidget *parent, const QString &text, const QRect &geometry)
{
    auto *caption = new QLabel(text, parent);
    caption->setTextFormat(Qt::PlainText);
    caption->setGeometry(geometry);
    return caption;
}

QLineEdit *textBox(QWidget *parent, const char *name, const QString &labelText, int top,
    int labelLeft, int boxLeft, int right, QLabel **labelOut)
{
    constexpr int BoxHeight = 21;
    // The label sits 3 pixels lower than the box so that the two texts line up, and it ends 4
    // pixels before the box: labelLeft 10 and boxLeft 72 give a width of 58.
    QLabel *caption
        = label(parent, labelText, QRect(labelLeft, top + 3, boxLeft - labelLeft - 4, 16));
    auto *box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(boxLeft, top, right - boxLeft, BoxHeight);
    box->setMaxLength(TypedLimit);
    // With the label as buddy, a mnemonic in its text (an "&" letter) moves focus to the box.
    caption->setBuddy(box);
    if (labelOut)
        *labelOut = caption;
    return box;
}

void setBoxText(QLineEdit *box, const QString &text)
{
    // A longer text raises the limit to its own length, so it is neither cut nor lengthened.
    box->setMaxLength(qMax(TypedLimit, int(text.size())));
    box->setText(text);
}

QString inputBox(
    QWidget *parent, const QString &prompt, const QString &title, const QString &proposed)
{
    bool ok = false;
    const QString answer
        = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, proposed, &ok);
    // Cancel gives a null string. An empty answer confirmed with OK is empty too, so callers
    // cannot tell the two apart.
    return ok ? answer : QString();
}

QString plainToolTip(const QString &text)
{
    // An empty text stays empty, so that no tooltip is shown for it.
    if (text.isEmpty())
        return text;
    // Escaping turns "<" and "&" into entities, so nothing in the text acts as markup. The <p> tag
    // makes Qt read the tooltip as rich text, and pre-wrap keeps line breaks and runs of spaces
    // while still wrapping long lines.
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped()
        + QStringLiteral("</p>");
}

} // namespace FormParts

void ToolDialog::reject()
{
    close();
}

void ToolDialog::keyPressEvent(QKeyEvent *event)
{
    // Only Escape without modifiers is swallowed. Accepting the event stops it from propagating to
    // the parent; Escape with a modifier still goes to QDialog's handling.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

ListClickFilter::ListClickFilter(QAbstractItemView *list, std::function<void()> clicked)
    : QObject(list)
    , m_clicked(std::move(clicked))
{
    // Mouse events of an item view arrive at its viewport, not at the view itself. The filter's
    // QObject parent is the list, so the filter is deleted along with it.
    list->viewport()->installEventFilter(this);
}

bool ListClickFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        m_clicked();
    // The release is never consumed: the list still handles it after the callback has run.
    return QObject::eventFilter(watched, event);
}

MessageList::MessageList(QWidget *parent, const char *name, const QRect &geometry)
    : QTreeView(parent)
{
    setObjectName(QLatin1String(name));
    setGeometry(geometry);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
    setTextElideMode(Qt::ElideRight);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setSectionResizeMode(QHeaderView::Interactive);
}

void MessageList::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    const QModelIndex current = currentIndex();
    // This is worked out before the base call, because afterwards the current index has already
    // moved to a neighbour. The removed rows run from start to end inclusive, under the same
    // parent.
    const bool losesCurrent = current.isValid() && current.parent() == parent
        && current.row() >= start && current.row() <= end;
    // The base class moves the current row to a neighbour and, one row at a time, selects it.
    QTreeView::rowsAboutToBeRemoved(parent, start, end);
    if (losesCurrent && selectionModel()) {
        selectionModel()->clearSelection();
        // NoUpdate changes the current index without touching the selection, which was already
        // cleared just before.
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
}

bool MessageList::viewportEvent(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QTreeView::viewportEvent(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    const QModelIndex index = indexAt(help->pos());
    QString text = index.data(Qt::ToolTipRole).toString();
    if (text.isEmpty())
        text = index.data(Qt::DisplayRole).toString();
    // An index outside every row gives no data, so pointing beside the rows hides any tooltip
    // still shown.
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(
            help->globalPos(), FormParts::plainToolTip(text), viewport(), visualRect(index));
    // The event counts as handled, so the base class does not show the model's tooltip a second
    // time or read it as markup.
    return true;
}
