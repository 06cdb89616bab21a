#pragma once

#include <QDialog>
#include <QFont>
#include <QString>
#include <QTreeView>

#include <functional>

class Command;
class QLabel;
class QLineEdit;
class QRect;

// The pieces that the dialogs build alike.
namespace FormParts {

// At most this many characters may be typed into a text box.
inline constexpr int TypedLimit = 255;

// A font of the dialog designs; where the family is missing, font matching picks a sans serif.
QFont designFont(const QString &family, qreal pointSize, QFont::Weight weight = QFont::Normal);

// A small fixed tool window: a title and a close box only, not in the task bar, its inner area
// fixed at clientSize and centred on the screen of its owner (or the primary screen); its
// font is Arial 8.25 points.
void setUpToolWindow(QDialog &dialog, const QString &title, const QSize &clientSize);

// A gradient button with the dialogs' colours (Command::create) at its place.
Command *button(QWidget *parent, const char *name, const QString &caption, quint32 gradientEnd,
    const QRect &geometry);

// A label that shows its text as plain text.
QLabel *label(QWidget *parent, const QString &text, const QRect &geometry);

// A one-line text box and its label on one row: the label at labelLeft, the box from boxLeft to
// right; at most TypedLimit characters can be typed.
QLineEdit *textBox(QWidget *parent, const char *name, const QString &labelText, int top,
    int labelLeft, int boxLeft, int right, QLabel **label = nullptr);

// Puts a text into a box in full: the typing limit never cuts a text that is held elsewhere.
void setBoxText(QLineEdit *box, const QString &text);

// An input box: prompt, title and proposed answer; Cancel gives the empty text.
QString inputBox(
    QWidget *parent, const QString &prompt, const QString &title, const QString &proposed);

// A text for a tooltip that shows it as it is, line breaks kept, never as markup.
QString plainToolTip(const QString &text);

} // namespace FormParts

// A modeless tool dialog whose edits must not be lost to a stray key: Escape neither closes it
// nor reaches its controls' parent, and reject() closes it as the close box does, so that its
// closeEvent runs.
class ToolDialog : public QDialog
{
    Q_OBJECT

public:
    using QDialog::QDialog;

public Q_SLOTS:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// Calls `clicked` when the left mouse button is released anywhere in a list, on a row or
// beside the rows.
class ListClickFilter : public QObject
{
public:
    ListClickFilter(QAbstractItemView *list, std::function<void()> clicked);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_clicked;
};

// A report-style list of messages: one row selected at a time, no editing in place, columns
// that the operator can widen. When the selected row goes (deleted here or elsewhere), nothing
// is selected, so that a second Delete cannot take its neighbour.
class MessageList : public QTreeView
{
    Q_OBJECT

public:
    MessageList(QWidget *parent, const char *name, const QRect &geometry);

protected:
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;
    // A row's tooltip shows its whole text (Qt::ToolTipRole, else the cell's text) as plain text.
    bool viewportEvent(QEvent *event) override;
};
