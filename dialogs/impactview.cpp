/*
 * Builds and fills the label and the three-column list that show which known messages a training
 * change answers differently. makeLabel and makeList create the empty widgets. showPrompt clears
 * the list and shows a prompt, while show clears it and writes either "Nothing changes" or a count
 * with one row per item (message, before, after). Each side joins the distinct answer texts of its
 * chain with " / ".
 */
#include "dialogs/impactview.h"

#include <QLabel>
#include <QRect>
#include <QStringList>
#include <QTreeWidget>

namespace {

// One side of a changed answer: the answer for Response1, and the others the bot may draw
// where they differ.
QString answersText(const ChainAnswers &answers)
{
    QStringList texts;
    // Order of byNumber is kept and repeats dropped: answers A, B, A give "A / B".
    for (const LookupChain::Found &found : answers.byNumber) {
        const QString text = TrainingImpact::answerText(found);
        if (!texts.contains(text))
            texts << text;
    }
    return texts.join(QStringLiteral(" / "));
}

} // namespace

namespace ImpactView {

QLabel *makeLabel(QWidget *parent, const QRect &geometry)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("lblImpact"));
    label->setGeometry(geometry);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QTreeWidget *makeList(QWidget *parent, const QRect &geometry, int messageWidth, int beforeWidth)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(QStringLiteral("lstImpact"));
    list->setGeometry(geometry);
    list->setColumnCount(3);
    list->setHeaderLabels(
        { QStringLiteral("Message"), QStringLiteral("Before"), QStringLiteral("After") });
    // Rows are flat, so no branch indentation is drawn.
    list->setRootIsDecorated(false);
    // Only the first two columns are sized; the header's default stretch gives After the rest.
    list->setColumnWidth(0, messageWidth);
    list->setColumnWidth(1, beforeWidth);
    return list;
}

void showPrompt(QLabel *label, QTreeWidget *list, const QString &prompt)
{
    // Cleared first so that rows of an earlier selection never stay under a prompt.
    list->clear();
    label->setText(prompt);
}

void show(QLabel *label, QTreeWidget *list, const QString &caption, const QList<ImpactItem> &items)
{
    list->clear();
    if (items.isEmpty()) {
        label->setText(caption + QStringLiteral(": Nothing changes."));
        return;
    }
    // One item gives "If trained, 1 known message answers differently:"; four give "..., 4 known
    // messages answer differently:".
    label->setText(caption
        + (items.size() == 1
                ? QStringLiteral(", 1 known message answers differently:")
                : QStringLiteral(", %1 known messages answer differently:").arg(items.size())));
    QList<QTreeWidgetItem *> rows;
    rows.reserve(items.size());
    for (const ImpactItem &item : items) {
        rows << new QTreeWidgetItem(
            QStringList { item.message, answersText(item.before), answersText(item.after) });
    }
    list->addTopLevelItems(rows);
}

} // namespace ImpactView
