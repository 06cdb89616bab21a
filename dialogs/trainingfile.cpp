/*
 * Saves the training table and, on failure, asks the operator through a warning box whether to
 * retry, until a save works or the operator gives up.
 */
#include "dialogs/trainingfile.h"

#include "core/product.h"
#include "training/trainingstore.h"

#include <QDir>
#include <QMessageBox>

bool writeTrainingFile(TrainingStore &store, QWidget *parent)
{
    // Each pass calls save again on the same table; the loop ends only when a save succeeds or the
    // box is left with anything other than Retry.
    for (;;) {
        if (store.save())
            return true;

        QString reason = store.lastSaveError();
        if (reason.isEmpty())
            reason = QStringLiteral("Unknown error");
        const QString path
            = QDir::toNativeSeparators(store.folder() + QStringLiteral("/Data.xml"));
        QMessageBox box(QMessageBox::Warning, QString::fromLatin1(Product::ApplicationTitle),
            QStringLiteral("The training file could not be written:\n%1\n\nReason: %2\n\n"
                           "The training stays in memory. Retry to write the file again, "
                           "or Close to go on without it.")
                .arg(path, reason),
            QMessageBox::Retry | QMessageBox::Close, parent);
        // Plain text, so a path or reason holding markup characters is shown as written.
        box.setTextFormat(Qt::PlainText);
        box.setDefaultButton(QMessageBox::Retry);
        // Escape, or closing the box, counts as Close and ends the loop with false.
        box.setEscapeButton(QMessageBox::Close);
        if (box.exec() != QMessageBox::Retry)
            return false;
    }
}
