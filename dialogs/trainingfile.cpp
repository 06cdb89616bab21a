#include "dialogs/trainingfile.h"

#include "core/product.h"
#include "training/modDatabase.h"

#include <QDir>
#include <QMessageBox>

bool writeTrainingFile(QWidget *parent)
{
    for (;;) {
        if (modDatabase::SaveTrainingTable())
            return true;

        QString reason = modDatabase::lastSaveError();
        if (reason.isEmpty())
            reason = QStringLiteral("Unknown error");
        const QString path
            = QDir::toNativeSeparators(modDatabase::dataFolder() + QStringLiteral("/Data.xml"));
        QMessageBox box(QMessageBox::Warning, QString::fromLatin1(Product::ApplicationTitle),
            QStringLiteral("The training file could not be written:\n%1\n\nReason: %2\n\n"
                           "The training stays in memory. Retry to write the file again, "
                           "or Close to go on without it.")
                .arg(path, reason),
            QMessageBox::Retry | QMessageBox::Close, parent);
        box.setTextFormat(Qt::PlainText);
        box.setDefaultButton(QMessageBox::Retry);
        box.setEscapeButton(QMessageBox::Close);
        if (box.exec() != QMessageBox::Retry)
            return false;
    }
}
