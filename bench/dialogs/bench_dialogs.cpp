// Prints how long the training dialogs take at scale: the conversation training dialog opening
// and filtering at 100,000 entries, the unanswered messages dialog opening (the suggestion index
// built) at its bound of 20,000 lines and with a file ten times as long, and the suggestions
// for one row at 100,000 trained entries. Run with QT_QPA_PLATFORM=offscreen; build in Release
// for figures worth reading.
#include "bench/benchsupport.h"
#include "dialogs/frmTraining.h"
#include "dialogs/frmUnAns.h"
#include "settings/botsettings.h"
#include "training/modDatabase.h"
#include "training/suggestions.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double ms(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

// Opens a dialog and lets it paint once.
template<typename Dialog, typename... Takes> Dialog *open(double *took, const Takes &...takes)
{
    QElapsedTimer timer;
    timer.start();
    auto *dialog = new Dialog(modDatabase::currentStore(), takes...);
    dialog->show();
    QApplication::processEvents();
    *took = ms(timer);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    return dialog;
}

void writeUnanswered(QRandomGenerator &random, const QStringList &words, int lines)
{
    QFile file(modDatabase::dataFolder() + QStringLiteral("/UnAns.dat"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    for (int i = 0; i < lines; ++i)
        file.write(Bench::randomText(random, words, 8).toLatin1() + "\r\n");
}

// Types a text into the filter box one key at a time, then takes it back one key at a time;
// prints the slowest and the mean step (each step filtered and painted).
void typeFilter(frmTraining &dialog, const QString &text)
{
    auto *box = dialog.findChild<QLineEdit *>(QStringLiteral("txtFilter"));
    auto *list = dialog.findChild<QTreeView *>(QStringLiteral("lstTraining"));
    std::vector<double> steps;
    QStringList typed;
    for (int i = 1; i <= text.size(); ++i)
        typed << text.left(i);
    for (int i = text.size() - 1; i >= 0; --i)
        typed << text.left(i);
    for (const QString &t : std::as_const(typed)) {
        QElapsedTimer timer;
        timer.start();
        box->setText(t);
        list->viewport()->repaint();
        QApplication::processEvents();
        steps.push_back(ms(timer));
    }
    double sum = 0;
    for (double s : steps)
        sum += s;
    std::printf("  filter \"%s\" typed and taken back (%zu keys): mean %.1f ms, "
                "slowest %.1f ms\n",
        qPrintable(text), steps.size(), sum / double(steps.size()),
        *std::max_element(steps.begin(), steps.end()));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir data;
    modDatabase::setDataFolder(data.path());
    QRandomGenerator random(17);
    const QStringList words = Bench::fillTrainingTable(random, 100000);

    double took = 0;
    const BotSettings settings;
    frmTraining *training = open<frmTraining>(&took, settings);
    std::printf("conversation training, 100000 entries: open %.1f ms\n", took);
    for (const QString &filter : { words.at(1).left(3), words.at(7) })
        typeFilter(*training, filter);
    delete training;

    for (const int lines : { 20000, 200000 }) {
        writeUnanswered(random, words, lines);
        delete open<frmUnAns>(&took);
        std::printf("unanswered messages, %d lines in UnAns.dat, 100000 entries: open %.1f ms "
                    "(the suggestion index built)\n",
            lines, took);
    }

    QElapsedTimer timer;
    timer.start();
    const SuggestionIndex index(modDatabase::TrainingTable());
    std::printf("suggestion index over 100000 entries: built in %.1f ms\n", ms(timer));
    std::vector<double> perRow;
    int found = 0;
    for (int i = 0; i < 500; ++i) {
        // Half near a trained message (a word changed), half made of random words.
        QString text;
        if (i % 2 == 0) {
            QStringList w = modDatabase::TrainingTable()
                                .at(random.bounded(modDatabase::EntryCount()))
                                .Message.split(QLatin1Char(' '));
            w[random.bounded(int(w.size()))] = words.at(random.bounded(int(words.size())));
            text = w.join(QLatin1Char(' '));
        } else {
            text = Bench::randomText(random, words, 8);
        }
        timer.restart();
        found += int(index.suggest(text).size());
        perRow.push_back(ms(timer));
    }
    std::sort(perRow.begin(), perRow.end());
    double sum = 0;
    for (double s : perRow)
        sum += s;
    std::printf("suggestions per row at 100000 entries (500 rows, %d suggestions): mean %.2f ms, "
                "median %.2f ms, 99th percentile %.2f ms, slowest %.2f ms\n",
        found, sum / double(perRow.size()), perRow[perRow.size() / 2],
        perRow[perRow.size() * 99 / 100], perRow.back());
    return 0;
}
