#pragma once

#include <QFont>

class QDialog;
class QSize;
class QString;

// A small fixed tool window: a title and a close box only, not in the task bar, its inner area
// fixed at clientSize and centred on the screen of its owner (or the primary screen); its
// font is Arial 8.25 points.
void setUpToolWindow(QDialog &dialog, const QString &title, const QSize &clientSize);

// A font of the dialog designs; where the family is missing, font matching picks a sans serif.
QFont designFont(const QString &family, qreal pointSize, QFont::Weight weight = QFont::Normal);
