#pragma once

#include "training/trainingimpact.h"

#include <QList>
#include <QString>

class QLabel;
class QRect;
class QTreeWidget;
class QWidget;

// The panel that shows what a change of the training table does before it is made: a caption
// and a list of the known messages whose answer changes (Message, Before, After). Plain texts.
namespace ImpactView {

// The caption, word-wrapped ("lblImpact").
QLabel *makeLabel(QWidget *parent, const QRect &geometry);
// The list of changed answers ("lstImpact"), its first two columns as wide as given.
QTreeWidget *makeList(QWidget *parent, const QRect &geometry, int messageWidth, int beforeWidth);

// The caption alone, the list emptied: no change to weigh.
void showPrompt(QLabel *label, QTreeWidget *list, const QString &prompt);
// What the change (named by caption: "If saved") does: "<caption>: Nothing changes." for no
// item, else the count of known messages answering differently and one row each, with the
// answers before and after.
void show(QLabel *label, QTreeWidget *list, const QString &caption, const QList<ImpactItem> &items);

} // namespace ImpactView
