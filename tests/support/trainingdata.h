#pragma once

#include "tests/support/files.h"
#include "training/modDatabase.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

// A data folder of its own for each test, and the training table as lines "M|R1|R2|R3".
class TrainingData
{
public:
    TrainingData()
    {
        modDatabase::setDataFolder(m_dir.path());
        modDatabase::clearTrainingTable();
    }
    ~TrainingData()
    {
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    static void fill(const QStringList &entries)
    {
        for (const QString &line : entries) {
            const QStringList f = (line + QStringLiteral("|||")).split(QLatin1Char('|'));
            modDatabase::AppendEntry();
            modDatabase::setEntry(
                modDatabase::CurrentIndex(), { f.at(0), f.at(1), f.at(2), f.at(3) });
        }
    }

    static QStringList table()
    {
        QStringList out;
        for (const modDatabase::TrainingEntry &e : modDatabase::TrainingTable())
            out << QStringList { e.Message, e.Response1, e.Response2, e.Response3 }.join('|');
        return out;
    }

    // Data.xml as a fresh start-up reads it (in its sorted order); the table in memory is
    // replaced by it.
    static QStringList readBack()
    {
        modDatabase::clearTrainingTable();
        modDatabase::LoadTrainingTable();
        return table();
    }

    // Whether the file now holds the bytes.
    bool write(const QString &name, const QByteArray &bytes) const
    {
        return writeFileBytes(filePath(name), bytes);
    }
    QByteArray read(const QString &name) const { return fileBytes(filePath(name)); }
    QStringList files() const
    {
        return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

private:
    QTemporaryDir m_dir;
};
