/*
 * Picks the data folder: the executable's folder when it is a writable directory, otherwise the
 * per-user application data location, which each call creates if needed; filePath joins a name
 * onto a folder.
 */
#include "training/datafolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace DataFolder {

QString defaultFolder(const QString &executableFolder)
{
    const QFileInfo info(executableFolder);
    if (info.isDir() && info.isWritable())
        return executableFolder;
    return perUserFolder();
}

QString perUserFolder()
{
    const QString perUser = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(perUser);
    return perUser;
}

QString filePath(const QString &folder, const QString &name)
{
    return QDir(folder).filePath(name);
}

} // namespace DataFolder
