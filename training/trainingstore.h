#pragma once

#include "training/entrytable.h"
#include "training/trainingfilecodec.h"
#include "training/unansweredfile.h"

#include <QString>

#include <memory>

class TrainingTableModel;

// What the bot has been taught and what it could not answer, with their files in the data
// folder: the table with its lookup index (loaded from and saved to Data.xml), UnAns.dat, and
// the one table model that every view of the table shows. The program builds one and hands it
// to what uses it; tests build their own. Used from the window thread only.
class TrainingStore
{
public:
    // folder: the data folder; empty for DataFolder::defaultFolder(), found at first use.
    explicit TrainingStore(const QString &folder = QString());
    ~TrainingStore();
    TrainingStore(const TrainingStore &) = delete;
    TrainingStore &operator=(const TrainingStore &) = delete;

    // The folder of Data.xml, Data.bak and UnAns.dat, and of the bot's other files.
    QString folder() const;
    void setFolder(const QString &folder);
    QString filePath(const QString &name) const;

    // The table, and the lookups on it.
    EntryTable &table() { return m_table; }
    const TrainingEntries &entries() const { return m_table.entries(); }

    // Loads Data.xml into the table in sorted order (see TrainingFileCodec).
    void load();
    QString lastLoadProblem() const { return m_file.lastLoadProblem(); }
    // Writes the table to Data.xml and keeps the former file as Data.bak; false on failure,
    // nothing on disk changed then.
    bool save();
    QString lastSaveError() const { return m_file.lastSaveError(); }

    // UnAns.dat in the folder.
    UnansweredFile &unanswered();

    // The table as a Qt model, for every view of it.
    TrainingTableModel &model();

private:
    mutable QString m_folder;
    EntryTable m_table;
    TrainingFileCodec m_file;
    UnansweredFile m_unanswered;
    std::unique_ptr<TrainingTableModel> m_model;
};
