// Prints how long the training dialogs take to open and to filter: the conversation training
// dialog at 100,000 entries, the unanswered messages dialog at its bound of lines and with a
// much longer file. Run with QT_QPA_PLATFORM=offscreen; build in Release for figures worth
// reading.
#include "bench/benchsupport.h"
#include "dialogs/frmTraining.h"
#include "dialogs/frmUnAns.h"
#include "training/modDatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

namespace {

double ms(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

// Opens a dialog and lets it paint once.
template<typename Dialog> double openMs()
{
    QElapsedTimer timer;
    timer.start();
    auto *dialog = new Dialog;
    dialog->show();
    QApplication::processEvents();
    const double took = ms(timer);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    delete dialog;
    return took;
}

void writeUnanswered(QRandomGenerator &random, const QStringList &words, int lines)
{
    QFile file(modDatabase::dataFolder() + QStringLiteral("/UnAns.dat"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    for (int i = 0; i < lines; ++i)
        file.write(Bench::randomText(random, words, 8).toLatin1() + "\r\n");
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir data;
    modDatabase::setDataFolder(data.path());
    QRandomGenerator random(17);
    const QStringList words = Bench::fillTrainingTable(random, 100000);

    std::printf("conversation training, 100000 entries: open %.1f ms\n", openMs<frmTraining>());

    for (const int lines : { 20000, 200000 }) {
        writeUnanswered(random, words, lines);
        std::printf("unanswered messages, %d lines in UnAns.dat: open %.1f ms\n", lines,
            openMs<frmUnAns>());
    }
    return 0;
}
