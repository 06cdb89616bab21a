// Writes PNGs of gradient buttons so their faces can be checked by eye:
//   command-default.png, command-light-blue.png, command-light-red.png (actual size) and
//   command-looks.png (every scheme in every look, enlarged four times).
// Usage: command_shot [folder]; runs on any platform plugin, offscreen included.

#include "controls/command.h"
#include "controls/tools/shots.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QTextStream>

namespace {

// One button face: the file its normal look is saved to, its caption, and the end colours of its
// face and border.
struct Scheme
{
    const char *file;
    const char *caption;
    quint32 gradientEnd;
    quint32 borderEnd;
};

const Scheme schemes[] = {
    { "command-default.png", "Command", Command::DefaultGradientEnd, Command::White },
    { "command-light-blue.png", "&Save", Command::LightBlue, Command::Grey },
    { "command-light-red.png", "&Login", Command::LightRed, Command::Grey },
};

enum class Look { Normal, Hot, Pressed, Disabled, Focused };
// The order of looks gives the sheet's columns; the order of schemes gives its rows.
const Look looks[] = { Look::Normal, Look::Hot, Look::Pressed, Look::Disabled, Look::Focused };

void send(Command &button, QEvent::Type type, Qt::MouseButton which, Qt::MouseButtons held)
{
    // Events land at the button's centre, so they always fall inside it, whatever its size.
    const QPointF inside(button.width() / 2.0, button.height() / 2.0);
    QMouseEvent event(type, inside, button.mapToGlobal(inside), which, held, Qt::NoModifier);
    QApplication::sendEvent(&button, &event);
}

QImage shoot(const Scheme &scheme, Look look)
{
    QWidget window;
    window.setFixedSize(97, 41);
    Command button(&window);
    button.move(8, 8);
    button.setCaption(QString::fromLatin1(scheme.caption));
    button.setGradientEndColor(scheme.gradientEnd);
    button.setBorderEndColor(scheme.borderEnd);
    // The lookup always reports the button itself, so the hover poll finds the pointer over it
    // even where the pointer cannot be moved.
    button.setPointerLookup([&button] { return &button; });
    window.show();
    switch (look) {
    case Look::Normal:
        break;
    case Look::Hot:
        // A move with no button held drives the hot look.
        send(button, QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
        break;
    case Look::Pressed:
        // A press with no matching release leaves the button held down in its pressed look.
        send(button, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
        break;
    case Look::Disabled:
        button.setEnabled(false);
        break;
    case Look::Focused: {
        // Sending the event delivers focus-in directly, whether or not the window is active.
        QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(&button, &focus);
        break;
    }
    }
    // As on the screen: outside the curved corners, the window behind the button.
    QImage image = button.grab().toImage();
    QPainter painter(&image);
    // The button's rectangle minus its mask is the area outside the curved corners.
    for (const QRect &outside : QRegion(button.rect()) - button.mask())
        painter.fillRect(outside, window.palette().color(QPalette::Window));
    return image;
}

// The sheet is enlarged four times whatever the command line says.
int shootAll(const QDir &folder, int)
{
    bool ok = true;
    for (const Scheme &scheme : schemes)
        ok &= shoot(scheme, Look::Normal).save(folder.filePath(QString::fromLatin1(scheme.file)));

    constexpr int zoom = 4;
    constexpr int gap = 4;
    // The cell is the 97 by 41 window less the button's 8-pixel offset on each side, enlarged: 324
    // by 100. The sheet is then (324 + 4) × 5 + 4 = 1644 pixels wide and (100 + 4) × 3 + 4 = 316
    // high.
    const QSize cell = QSize(81, 25) * zoom;
    QImage sheet((cell.width() + gap) * int(std::size(looks)) + gap,
        (cell.height() + gap) * int(std::size(schemes)) + gap, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (int row = 0; row < int(std::size(schemes)); ++row) {
        for (int column = 0; column < int(std::size(looks)); ++column) {
            const QImage shot = shoot(schemes[row], looks[column]);
            painter.drawImage(
                QPoint(gap + column * (cell.width() + gap), gap + row * (cell.height() + gap)),
                shot.scaled(shot.size() * zoom));
        }
    }
    // The painter is ended first, so all its drawing is finished before the sheet is saved.
    painter.end();
    ok &= sheet.save(folder.filePath(QStringLiteral("command-looks.png")));

    return Shots::report(folder, ok);
}

} // namespace

int main(int argc, char **argv)
{
    return Shots::run(argc, argv, shootAll);
}
