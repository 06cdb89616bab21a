#pragma once

// What the screenshot tools share: the folder named on their command line, and PNGs written with
// enlarged copies for a close look.
#include <QDir>
#include <QImage>
#include <QString>
#include <QTextStream>

namespace Shots {

// The folder named by the first argument (the current folder without one), created when
// missing; false, with a line on standard error, when it cannot be.
inline bool outputFolder(int argc, char **argv, QDir *folder)
{
    *folder = QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    if (!folder->exists() && !QDir().mkpath(folder->path())) {
        QTextStream(stderr) << "cannot create " << folder->path() << "\n";
        return false;
    }
    return true;
}

// The enlargement named by the second argument, 1 to 8; 1 without one.
inline int zoom(int argc, char **argv)
{
    return argc > 2 ? qBound(1, QString::fromLocal8Bit(argv[2]).toInt(), 8) : 1;
}

// Writes name.png, and with a zoom of 2 or more also name-zoomN.png enlarged that many times.
inline bool save(const QImage &shot, const QDir &folder, const QString &name, int zoom = 1)
{
    bool ok = shot.save(folder.filePath(name + QStringLiteral(".png")));
    if (zoom > 1) {
        ok &= shot.scaled(shot.size() * zoom)
                  .save(folder.filePath(QStringLiteral("%1-zoom%2.png").arg(name).arg(zoom)));
    }
    return ok;
}

} // namespace Shots
