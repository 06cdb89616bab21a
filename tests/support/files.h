#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <csignal>
#include <sys/resource.h>

// A file's bytes, or "(absent)" when it cannot be read, so that no file and an empty one differ.
inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(absent)");
}

// Writes the bytes as the whole file; whether it now holds them.
inline bool writeFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

// How large a file of this process may grow, set and lifted by a test: a full disk that stops
// root too. While it lives SIGXFSZ is ignored, so that a write past the limit fails (EFBIG)
// instead of ending the process; once it goes, the limit and the signal are as before.
class FileSizeLimit
{
public:
    FileSizeLimit()
        : m_read(getrlimit(RLIMIT_FSIZE, &m_before) == 0)
        , m_oldHandler(std::signal(SIGXFSZ, SIG_IGN))
    { }
    ~FileSizeLimit()
    {
        lift();
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    // Whether the limit as it was could be read.
    bool isValid() const { return m_read; }
    // Files may grow to `bytes` from now on; whether that holds.
    bool set(rlim_t bytes)
    {
        rlimit small = m_before;
        small.rlim_cur = bytes;
        return m_read && setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    // The limit as it was; whether that holds.
    bool lift() { return m_read && setrlimit(RLIMIT_FSIZE, &m_before) == 0; }

private:
    rlimit m_before {};
    bool m_read;
    void (*m_oldHandler)(int);
};
