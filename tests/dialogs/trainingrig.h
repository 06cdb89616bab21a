#pragma once

#include "tests/support/dialogrig.h"
#include "tests/support/trainingdata.h"
#include "training/modDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

// Something that keeps Data.xml from being written, put in place and lifted again.
class WriteObstacle
{
public:
    enum Kind { FullDisk, ReadOnlyFolder, MissingFolder };

    WriteObstacle(Kind kind, const TrainingData &data)
        : m_kind(kind)
        , m_data(data)
    { }
    ~WriteObstacle() { lift(); }

    // False when this kind cannot stop the process here (a read-only folder stops no root).
    bool put()
    {
        switch (m_kind) {
        case FullDisk: {
            // Files of the process may not grow past 1 KiB: a full disk, also for root.
            m_fileSize.emplace();
            m_active = m_fileSize->set(1024);
            return m_active;
        }
        case ReadOnlyFolder: {
            QFile::setPermissions(m_data.path(), QFile::ReadOwner | QFile::ExeOwner);
            m_active = true;
            QFile probe(m_data.filePath(QStringLiteral("probe")));
            if (probe.open(QIODevice::WriteOnly)) {
                probe.remove();
                lift();
                return false;
            }
            return true;
        }
        case MissingFolder:
            m_data.write(QStringLiteral("file"), "x");
            modDatabase::setDataFolder(m_data.filePath(QStringLiteral("file/sub")));
            m_active = true;
            return true;
        }
        return false;
    }

    void lift()
    {
        if (!m_active)
            return;
        m_active = false;
        switch (m_kind) {
        case FullDisk:
            m_fileSize.reset();
            break;
        case ReadOnlyFolder:
            QFile::setPermissions(
                m_data.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            break;
        case MissingFolder:
            modDatabase::setDataFolder(m_data.path());
            break;
        }
    }

private:
    Kind m_kind;
    const TrainingData &m_data;
    bool m_active = false;
    std::optional<FileSizeLimit> m_fileSize;
};
