/*
 * Builds the widgets both training dialogs share at fixed design coordinates, each named so that
 * callers can find it with findChild. Text boxes cap typing at TypedLimit, and setBoxText lifts
 * that cap when a stored text is longer, so loading an entry never shortens it.
 */
#include "dialogs/trainingparts.h"

#include "controls/command.h"
#include "dialogs/toolwindow.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

namespace TrainingParts {

Command *button(QWidget *parent, const char *name, const QString &caption, const QRect &geometry,
    quint32 gradientEnd)
{
    auto *command = new Command(parent);
    command->setObjectName(QLatin1String(name));
    command->setGeometry(geometry);
    command->setCaption(caption);
    command->setFont(designFont(QStringLiteral("MS Sans Serif"), 8.25));
    command->setBorderEndColor(Command::Grey);
    command->setGradientEndColor(gradientEnd);
    return command;
}

QLineEdit *textBox(QWidget *parent, const char *name, const QString &labelText, int top,
    int labelLeft, int boxLeft, int right, QLabel **label)
{
    constexpr int BoxHeight = 21;
    auto *caption = new QLabel(labelText, parent);
    // The label sits 3 pixels below the box top, 16 high, and ends 4 pixels before the box; e.g.
    // labelLeft 8 and boxLeft 80 give a width of 68.
    caption->setGeometry(labelLeft, top + 3, boxLeft - labelLeft - 4, 16);
    caption->setTextFormat(Qt::PlainText);
    auto *box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(boxLeft, top, right - boxLeft, BoxHeight);
    // Limits typing only; text put in later by setBoxText may raise this limit.
    box->setMaxLength(TypedLimit);
    // A mnemonic in the label text moves the focus to this box.
    caption->setBuddy(box);
    if (label)
        *label = caption;
    return box;
}

void setBoxText(QLineEdit *box, const QString &text)
{
    // A longer text raises the limit to its own length, so it is neither cut nor lengthened.
    box->setMaxLength(qMax(TypedLimit, int(text.size())));
    // The limit is raised before the text is set, since setText cuts a text to the current
    // maxLength; e.g. 300 characters raise it to 300, while 10 leave it at 255.
    box->setText(text);
}

QTreeWidget *messageList(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setGeometry(geometry);
    list->setColumnCount(2);
    // The second column shows only Response1, not the other responses.
    list->setHeaderLabels({ QStringLiteral("Message"), QStringLiteral("Response1") });
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setAllColumnsShowFocus(true);
    // Texts wider than their column end in an ellipsis rather than wrapping.
    list->setTextElideMode(Qt::ElideRight);
    // Without stretching, the last column keeps the width a caller sets instead of filling the
    // rest of the view.
    list->header()->setStretchLastSection(false);
    list->header()->setSectionsMovable(false);
    return list;
}

} // namespace TrainingParts
