#pragma once

#include <QString>
#include <QStringView>

// Small text and number helpers that several libraries need.

// The text without spaces at either end; other blanks (tabs, line breaks) stay.
QStringView trimSpaces(QStringView text);
QString trimSpaces(const QString &text);
// Empty once its spaces are removed.
bool isBlank(QStringView text);
// Text from outside made fit for one line of a log or a file: line breaks and the other control
// characters (C0 and C1 controls, DEL, the line and paragraph separators) become blanks, so that
// it neither starts a line of its own nor steers a terminal that shows it.
QString blankControls(const QString &text);
// x rounded to the nearest whole number, a half to the even neighbour (2.5 gives 2, 3.5 gives 4).
double roundHalfToEven(double x);
