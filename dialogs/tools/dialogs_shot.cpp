// Writes PNGs of the login dialog and the about box as they open, so that their layout can be
// checked by eye: frmLogin.png and frmAbout.png, and frmLogin-filled.png with sample entries.
// Usage: dialogs_shot [folder [zoom]]; with a zoom of 2 or more it also writes copies enlarged that
// many times (frmLogin-zoomN.png, frmAbout-zoomN.png). Runs on any platform plugin, offscreen
// included.

#include "controls/tools/shots.h"
#include "dialogs/frmAbout.h"
#include "dialogs/frmLogin.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTest>
#include <QTextStream>

namespace {

// A stand-in for the application's icon, so that the about box has a picture to show.
QIcon sampleIcon()
{
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(70, 135, 208));
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRoundedRect(QRectF(2.5, 4.5, 27, 19), 5, 5);
    painter.drawPolygon(QPolygonF({ QPointF(8, 23), QPointF(8, 30), QPointF(15, 23) }));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    for (int dot = 0; dot < 3; ++dot)
        painter.drawEllipse(QPointF(10 + 6 * dot, 14), 2, 2);
    painter.end();
    return QIcon(picture);
}

bool shoot(QDialog &dialog, const QDir &folder, const QString &name, int zoom)
{
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        return false;
    const QImage shot = dialog.grab().toImage();
    return Shots::save(shot, folder, name, zoom);
}

int shootAll(const QDir &folder, int zoom)
{
    QApplication::setWindowIcon(sampleIcon());

    bool ok = true;
    {
        frmLogin login;
        ok &= shoot(login, folder, QStringLiteral("frmLogin"), zoom);
    }
    {
        frmLogin login;
        QTest::keyClicks(login.findChild<QWidget *>(QStringLiteral("txtID")),
            QStringLiteral("a.sample.user.name.of.32.letters"));
        QTest::keyClicks(login.findChild<QWidget *>(QStringLiteral("txtPassword")),
            QStringLiteral("sample password"));
        ok &= shoot(login, folder, QStringLiteral("frmLogin-filled"), zoom);
    }
    {
        frmAbout about;
        ok &= shoot(about, folder, QStringLiteral("frmAbout"), zoom);
    }

    return Shots::report(folder, ok);
}

} // namespace

int main(int argc, char **argv)
{
    return Shots::run(argc, argv, shootAll);
}
