/*
 * Keeps a resizable dialog's widgets in step with its size. anchor() records each widget's current
 * rectangle and its parent's current size, so anchors must be set while the dialog and its frames
 * still have their design sizes. On every resize of the dialog, the event filter recomputes each
 * rectangle from those records, frame by frame down the widget tree, and then calls the resize
 * callback. The size is read back from the settings store, and written to it, as text such as
 * "420x380".
 */
#include "dialogs/formstretch.h"

#include "settings/modsettings.h"

#include <QDialog>
#include <QEvent>
#include <QWidget>

#include <climits>

namespace {

// The section that also keeps the main window's size and place.
const QString WindowSection = QStringLiteral("Window");

} // namespace

FormStretch::FormStretch(QDialog &dialog, QWidget *grows)
    : QObject(&dialog)
    , m_dialog(dialog)
    , m_grows(grows)
    , m_designSize(dialog.size())
{
    Qt::WindowFlags flags = dialog.windowFlags();
    // Without this hint, the platform's window frame lets the dialog be resized. Qt hides a window
    // whose flags change, so this must run before the dialog is shown.
    flags &= ~Qt::MSWindowsFixedSizeDialogHint;
    dialog.setWindowFlags(flags);
    dialog.setMinimumSize(m_designSize);
    // Undoes the fixed size that setUpToolWindow set, leaving only the design size as the lower
    // limit.
    dialog.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    dialog.installEventFilter(this);
}

void FormStretch::anchor(QWidget *widget, int edges)
{
    QWidget *parent = widget->parentWidget();
    // A widget without a parent has no edges to keep a distance to, so it gets no anchor.
    if (!parent)
        return;
    // Anchoring the same widget again replaces its earlier record.
    m_places.insert(widget, { widget->geometry(), parent->size(), edges });
}

void FormStretch::anchorOthers(QWidget *container)
{
    // The growing widget's bottom edge in the container's coordinates.
    int growsBottom = INT_MAX;
    if (m_grows) {
        // Point (0, height) of the growing widget, mapped to the dialog, is the first row below
        // it. Without a growing widget, growsBottom stays INT_MAX and every child is anchored to
        // the top.
        growsBottom = m_grows->mapTo(&m_dialog, QPoint(0, m_grows->height())).y();
        if (container != &m_dialog)
            growsBottom -= container->mapTo(&m_dialog, QPoint(0, 0)).y();
    }
    const auto children = container->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        // Child windows (dialogs owned by this one) are not laid out here, and anchors set earlier
        // are kept.
        if (child->isWindow() || m_places.contains(child))
            continue;
        // Example: with the list's bottom at y 262, a button at y 270 is anchored Left|Bottom and
        // moves down as the dialog grows.
        const bool below = child->y() >= growsBottom;
        anchor(child, Left | (below ? Bottom : Top));
    }
}

QString FormStretch::sizeKey(const QString &name)
{
    return name + QStringLiteral("Size");
}

QSize FormStretch::storedSize(const QString &name)
{
    const QStringList parts
        = modSettings::ReadSetting(WindowSection, sizeKey(name)).split(QLatin1Char('x'));
    // A value without exactly one "x", such as "420", gives an empty size. So do a zero, a
    // negative number or a non-number in either part.
    if (parts.size() != 2)
        return {};
    bool wide = false;
    bool high = false;
    const QSize size(parts.at(0).toInt(&wide), parts.at(1).toInt(&high));
    return wide && high && size.width() > 0 && size.height() > 0 ? size : QSize();
}

void FormStretch::restoreSize()
{
    const QSize stored = storedSize(m_dialog.objectName());
    if (!stored.isValid())
        return;
    // The centre is taken before the resize, so the dialog grows around the spot where it stood.
    const QPoint centre = m_dialog.geometry().center();
    // A stored size smaller than the design size is raised to it: 300x500 with a design size of
    // 366x366 becomes 366x500.
    m_dialog.resize(stored.expandedTo(m_designSize));
    QRect placed = m_dialog.geometry();
    placed.moveCenter(centre);
    m_dialog.move(placed.topLeft());
}

void FormStretch::saveSize() const
{
    const QSize size = m_dialog.size();
    modSettings::WriteSetting(WindowSection, sizeKey(m_dialog.objectName()),
        QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
}

bool FormStretch::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        // The filter is installed on the dialog only, so this is the dialog's own resize. The
        // widgets are placed first, so the callback sees their new geometry.
        placeChildren(&m_dialog);
        if (m_resized)
            m_resized();
    } else if (event->type() == QEvent::Hide && watched == &m_dialog && !event->spontaneous())
        saveSize();
    return QObject::eventFilter(watched, event);
}

void FormStretch::placeChildren(QObject *parent) const
{
    for (auto it = m_places.cbegin(); it != m_places.cend(); ++it) {
        // Every anchor is checked for each parent. place() then recurses into the widget it has
        // placed, so a frame is always sized before its own children are placed.
        if (it.key()->parent() == parent)
            place(it.key(), it.value());
    }
}

void FormStretch::place(QWidget *widget, const Place &p) const
{
    const QSize now = widget->parentWidget()->size();
    const int dw = now.width() - p.parentDesign.width();
    const int dh = now.height() - p.parentDesign.height();
    QRect r = p.design;
    // Example: a list at x 12 and width 106 in a parent designed 354 wide, now 454 wide (dw 100),
    // grows to width 206 when anchored Left|Right. Anchored Right only, it moves to x 112.
    // Anchored Left only, it stays as it was.
    if (p.edges & Right) {
        if (p.edges & Left)
            r.setRight(r.right() + dw);
        else
            r.translate(dw, 0);
    }
    if (p.edges & Bottom) {
        if (p.edges & Top)
            r.setBottom(r.bottom() + dh);
        else
            r.translate(0, dh);
    }
    widget->setGeometry(r);
    // Inside a frame: placed at once, whether or not the frame is shown yet.
    placeChildren(widget);
}
