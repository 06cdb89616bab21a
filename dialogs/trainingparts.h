#pragma once

#include <QString>

class Command;
class QLabel;
class QLineEdit;
class QRect;
class QTreeWidget;
class QWidget;

// Pieces that the two training dialogs build alike.
namespace TrainingParts {

// At most this many characters may be typed into a text box.
inline constexpr int TypedLimit = 255;

// A gradient button in MS Sans Serif 8.25 with a grey border end and the given face end colour.
Command *button(QWidget *parent, const char *name, const QString &caption, const QRect &geometry,
    quint32 gradientEnd);

// A one-line text box and its label on one row: the label at labelLeft, the box from boxLeft to
// right.
QLineEdit *textBox(QWidget *parent, const char *name, const QString &labelText, int top,
    int labelLeft, int boxLeft, int right, QLabel **label = nullptr);

// Puts a text into a box in full: the typing limit never cuts a text that the table holds.
void setBoxText(QLineEdit *box, const QString &text);

// A report-style list with the columns "Message" and "Response1", one row selected at a time,
// no editing in place.
QTreeWidget *messageList(QWidget *parent, const char *name, const QRect &geometry);

} // namespace TrainingParts
