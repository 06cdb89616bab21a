/*
 * Finds the help page and the installation's share folder relative to the program's folder, and
 * prefers a help page beside the program over one in the share folder.
 */
#include "core/product.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef NATTERLY_SHARE_FROM_BIN
// Can be set when building; the default makes the share folder a sibling of the programs' folder,
// so programs in /usr/bin lead to a folder under /usr/share.
#define NATTERLY_SHARE_FROM_BIN "../share/natterly"
#endif

namespace Product {

namespace {

QString folderOrApplication(const QString &executableFolder)
{
    return executableFolder.isEmpty() ? QCoreApplication::applicationDirPath() : executableFolder;
}

QString besideProgram(const QString &executableFolder)
{
    return folderOrApplication(executableFolder) + QLatin1Char('/')
        + QString::fromLatin1(HelpFileName);
}

QString inShareFolder(const QString &executableFolder)
{
    return installedShareFolder(executableFolder) + QLatin1Char('/')
        + QString::fromLatin1(HelpFileName);
}

} // namespace

QString installedShareFolder(const QString &executableFolder)
{
    // Relative to the programs' folder, so that an installation can be moved as a whole.
    return QDir::cleanPath(folderOrApplication(executableFolder) + QLatin1Char('/')
        + QString::fromUtf8(NATTERLY_SHARE_FROM_BIN));
}

QString helpFilePath(const QString &executableFolder)
{
    const QString beside = besideProgram(executableFolder);
    if (QFileInfo(beside).isFile())
        return beside;
    const QString installed = inShareFolder(executableFolder);
    if (QFileInfo(installed).isFile())
        return installed;
    return beside;
}

bool runsInstalled(const QString &executableFolder)
{
    // True only when the page is missing beside the program but present in the share folder, which
    // is exactly the case where helpFilePath picks the installed copy.
    return !QFileInfo(besideProgram(executableFolder)).isFile()
        && QFileInfo(inShareFolder(executableFolder)).isFile();
}

} // namespace Product
