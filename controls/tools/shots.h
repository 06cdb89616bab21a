#pragma once

// What the screenshot tools share: the start of their run (the application, the folder named on
// their command line), PNGs written with enlarged copies for a close look, and the closing line.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QString>
#include <QTextStream>

#include <functional>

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

// The closing line of a run on standard output, whether every PNG was written to folder or not,
// and the exit status that goes with it.
inline int report(const QDir &folder, bool ok)
{
    QTextStream(stdout) << (ok ? "wrote PNGs to " : "could not write PNGs to ") << folder.path()
                        << "\n";
    return ok ? 0 : 1;
}

// A tool's main(): the application, then shoot(folder, zoom) over the folder and zoom its
// command line names; shoot's result is the exit status. 1 when the folder cannot be created.
inline int run(
    int &argc, char **argv, const std::function<int(const QDir &folder, int zoom)> &shoot)
{
    QApplication app(argc, argv);
    QDir folder;
    if (!outputFolder(argc, argv, &folder))
        return 1;
    return shoot(folder, Shots::zoom(argc, argv));
}

} // namespace Shots
