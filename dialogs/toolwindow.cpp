/*
 * Sets up the fixed-size tool dialogs and builds the fonts of their designs; setUpToolWindow uses
 * designFont itself, so every tool window gets Arial 8.25 with a sans serif fallback.
 */
#include "dialogs/toolwindow.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>

void setUpToolWindow(QDialog &dialog, const QString &title, const QSize &clientSize)
{
    dialog.setWindowFlags(Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
        | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dialog.setWindowTitle(title);
    dialog.setFont(designFont(QStringLiteral("Arial"), 8.25));
    dialog.setFixedSize(clientSize);

    const QWidget *owner = dialog.parentWidget();
    // A dialog without a parent widget is placed on the primary screen; with no screen at all it
    // is left where it is.
    QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        // Centres on the available area; e.g. a 400 by 300 window on an area of 1920 by 1040 at
        // the origin, whose centre is (959, 519), is moved to (759, 369).
        dialog.move(area.center() - QPoint(clientSize.width() / 2, clientSize.height() / 2));
    }
}

QFont designFont(const QString &family, qreal pointSize, QFont::Weight weight)
{
    QFont font(family);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    font.setWeight(weight);
    return font;
}
