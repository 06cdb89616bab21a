#include "training/trainingstore.h"

#include "training/datafolder.h"
#include "training/trainingtablemodel.h"

TrainingStore::TrainingStore(const QString &folder)
    : m_folder(folder)
{ }

TrainingStore::~TrainingStore() = default;

QString TrainingStore::folder() const
{
    if (m_folder.isEmpty())
        m_folder = DataFolder::defaultFolder();
    return m_folder;
}

void TrainingStore::setFolder(const QString &folder)
{
    m_folder = folder;
    // UnAns.dat follows once it is in use; a new path closes the former file.
    if (!m_unanswered.path().isEmpty())
        m_unanswered.setPath(filePath(QStringLiteral("UnAns.dat")));
}

QString TrainingStore::filePath(const QString &name) const
{
    return DataFolder::filePath(folder(), name);
}

void TrainingStore::load()
{
    m_file.load(folder(), m_table);
}

bool TrainingStore::save()
{
    // A dialog closes: the index catches up with its edits while the file is written.
    m_table.rebuildIndex();
    return m_file.save(folder(), m_table);
}

UnansweredFile &TrainingStore::unanswered()
{
    if (m_unanswered.path().isEmpty())
        m_unanswered.setPath(filePath(QStringLiteral("UnAns.dat")));
    return m_unanswered;
}

TrainingTableModel &TrainingStore::model()
{
    if (!m_model)
        m_model = std::make_unique<TrainingTableModel>(*this);
    return *m_model;
}
