#pragma once

#include <QString>

// What the program calls itself, and where its help and home page are.
namespace Product {

inline constexpr char Title[] = "Natterly 2.00";
// The application's title: message boxes without a title of their own bear it.
inline constexpr char ApplicationTitle[] = "Natterly2";
inline constexpr char Version[] = "2.00";
inline constexpr char WebAddress[] = "https://natterly.example.org/";
// The help page, shipped beside the program.
inline constexpr char HelpFileName[] = "natterly-help.html";

// The help page of a program in executableFolder (the running program's folder when empty):
// beside the program (a build or an unpacked copy) when it lies there, else in the share folder
// of an installation, else the path beside the program, which opens nothing.
QString helpFilePath(const QString &executableFolder = QString());
// The share folder of an installation whose programs lie in executableFolder.
QString installedShareFolder(const QString &executableFolder = QString());
// The program in executableFolder runs from an installation: its help page lies in the
// installation's share folder and not beside it.
bool runsInstalled(const QString &executableFolder = QString());

} // namespace Product
