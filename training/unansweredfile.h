#pragma once

#include <QDate>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// UnAns.dat: the messages the bot had no answer for, one a line in the ANSI code page, each
// ended by "\r\n", in order of arrival. The file is kept open for appending and closed before
// it is read for training, rewritten or deleted, so that nothing written goes to a file that is
// about to be replaced.
//
// Bounded, so that strangers cannot fill the disk: a line holds at most LineLimit bytes (a
// longer message is cut), one sender adds at most SenderDailyLimit lines a day, and the file
// holds at most FileLineLimit lines. A message past a bound is not recorded but counted, and
// report() says once what is left out and why (the sender's bound once a day, the file's until
// it has room again). A line is written whole or not at all: a write that fails (a full disk, a
// size limit) takes back what it wrote, and is reported once until a write succeeds again.
class UnansweredFile : public QObject
{
    Q_OBJECT

public:
    static constexpr int LineLimit = 1000;
    static constexpr int SenderDailyLimit = 100;
    static constexpr int FileLineLimit = 20000;

    enum Result { Recorded, SenderFull, FileFull, WriteFailed };

    // The local date; without one, the system's.
    using Clock = std::function<QDate()>;

    explicit UnansweredFile(QObject *parent = nullptr);
    ~UnansweredFile() override;

    // The file; a new path closes the former one.
    QString path() const { return m_path; }
    void setPath(const QString &path);
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // Appends message as one line, from sender (empty: no sender's bound).
    Result append(const QString &message, const QString &sender = QString());
    // Every line, without its end, in file order, empty lines included; nothing when there is
    // no file.
    QStringList readLines();
    // The first maxLines lines only; the rest of the file is not read.
    QStringList readLines(int maxLines);
    // The lines the file holds, as its bound counts them (line ends), kept as lines come and
    // go: the file is read only the first time.
    qint64 lineCount();
    // Deletes the file.
    bool remove();
    // Removes the first count lines and keeps those appended since.
    bool removeFirst(int count);
    void close();

    // Messages left out by each bound, in all.
    qint64 leftOutBySender() const { return m_leftOutBySender; }
    qint64 leftOutByFile() const { return m_leftOutByFile; }

Q_SIGNALS:
    // One status line.
    void report(const QString &text);

private:
    bool open();
    // The line ends in the file at m_path; 0 when it is not a readable regular file.
    qint64 countLines() const;
    QDate today() const;

    QString m_path;
    Clock m_clock;
    int m_fd = -1;
    qint64 m_lines = 0;
    // m_lines holds the file's count (it is counted when opened, kept after).
    bool m_counted = false;
    QDate m_day;
    QHash<QString, int> m_linesToday;
    qint64 m_leftOutBySender = 0;
    qint64 m_leftOutByFile = 0;
    bool m_senderReported = false;
    bool m_fileReported = false;
    bool m_failing = false;
};
