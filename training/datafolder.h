#pragma once

#include <QCoreApplication>
#include <QString>

// The data folder: where the training file, UnAns.dat, discussion.rtf and the transcripts are
// kept. The program decides it once at start-up; the training store holds it.
namespace DataFolder {

// executableFolder when it is a writable folder (a copy run from where it was unpacked),
// otherwise the per-user data folder, which is created if needed (an installed copy).
QString defaultFolder(const QString &executableFolder = QCoreApplication::applicationDirPath());
// The per-user data folder, created if needed.
QString perUserFolder();
// A file of the folder.
QString filePath(const QString &folder, const QString &name);

} // namespace DataFolder
