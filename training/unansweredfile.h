#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <map>
#include <sys/types.h>

// UnAns.dat: the messages the bot had no answer for, one a line in the ANSI code page, each
// ended by "\r\n", in order of arrival. Control characters in a message become blanks (as in the
// chat log), so that the file neither breaks a message over lines nor steers a terminal that
// shows it. The file is kept open for appending and closed before it is read for training,
// rewritten or deleted, so that nothing written goes to a file that is about to be replaced.
// Before a line is appended, at most once a second, the path is looked at: when it no longer
// names the open file (it was deleted, or an editor saved a new one in its place), the file at
// the path is opened, or made, and a status line says so.
//
// Bounded, so that strangers cannot fill the disk: a line holds at most LineLimit bytes (a
// longer message is cut), one sender adds at most SenderDailyLimit lines a day, and the file
// holds at most FileLineLimit lines. A message past a bound is not recorded but counted, and
// report() says once what is left out and why (the sender's bound once a day, the file's until
// it has room again). A line is written whole or not at all: a write that fails (a full disk, a
// size limit) takes back what it wrote, and is reported once until a write succeeds again.
//
// Full is not forever: the file remembers who sent each line it recorded (lines it found in the
// file, or that came without a sender, belong to no one and stay). When the file is full, a
// sender's line takes the place of the oldest line of the sender with the most lines in it, as
// long as the sender, with the new line, holds fewer lines than that one did; of two senders
// holding as many lines, the one whose first line came later counts as holding more. So the
// lines are shared out ever more evenly among the senders, and a sender with as many as the
// most is left out.
// The line waits in memory, with at most WaitingLimit others, until the file is rewritten
// (whole lines, atomically) with the replaced lines left out and the waiting ones at its end; it
// is rewritten at once, or RewriteIntervalMs after the rewrite before, and at the latest when
// it is trained, deleted or closed. report() says once that lines take others' places.
class UnansweredFile : public QObject
{
    Q_OBJECT

public:
    static constexpr int LineLimit = 1000;
    static constexpr int SenderDailyLimit = 100;
    static constexpr int FileLineLimit = 20000;
    static constexpr int WaitingLimit = 1000;
    static constexpr int RewriteIntervalMs = 60 * 1000;
    static constexpr int PathCheckIntervalMs = 1000;

    enum Result { Recorded, SenderFull, FileFull, WriteFailed };

    // The local date; without one, the system's.
    using Clock = std::function<QDate()>;
    // Milliseconds from any start, never going back; without one, the system's.
    using MonotonicClock = std::function<qint64()>;

    explicit UnansweredFile(QObject *parent = nullptr);
    ~UnansweredFile() override;

    // The file; a new path closes the former one.
    QString path() const { return m_path; }
    void setPath(const QString &path);
    void setClock(Clock clock) { m_clock = std::move(clock); }
    void setMonotonicClock(MonotonicClock clock) { m_monotonicClock = std::move(clock); }

    // Appends message as one line, from sender (empty: no sender's bound).
    Result append(const QString &message, const QString &sender = QString());
    // Every line, without its end, in file order, empty lines included; nothing when there is
    // no file.
    QStringList readLines();
    // The first maxLines lines only; the rest of the file is not read.
    QStringList readLines(int maxLines);
    // The lines the file holds (a last line without its end counts) and those waiting for their
    // place, kept as lines come and go: the file is read only the first time.
    qint64 lineCount();
    // Deletes the file.
    bool remove();
    // Removes the first count lines and keeps those appended since. The file is opened again
    // for the next line, even when count is 0.
    bool removeFirst(int count);
    // Writes the lines that wait, and closes the file.
    void close();

    // Messages left out by each bound, in all.
    qint64 leftOutBySender() const { return m_leftOutBySender; }
    qint64 leftOutByFile() const { return m_leftOutByFile; }
    // Lines that took the place of another sender's line in the full file, in all.
    qint64 replacedLines() const { return m_replacedLines; }
    // Lines waiting for the next rewrite.
    int waitingLines() const { return int(m_waiting.size()); }

Q_SIGNALS:
    // One status line.
    void report(const QString &text);

private:
    // A line of the file: a hash of its bytes (without the line end) and its sender's key (empty:
    // no one's).
    struct FileLine
    {
        size_t hash = 0;
        QString sender;
        bool replaced = false;
    };
    struct WaitingLine
    {
        QByteArray bytes; // without its line end
        QString sender;
    };
    // A sender with lines in the file or waiting; its weight is (lines, order).
    struct Holder
    {
        int lines = 0;
        quint64 order = 0;
        QList<qsizetype> fileLines; // its lines not yet replaced, in file order
    };
    using Weight = std::pair<int, quint64>;

    bool open();
    // What the file described by info holds, read unless it is the file last learnt.
    void learnFile(const struct stat &info, bool regular);
    void closeFile();
    QDate today() const;
    qint64 ticks() const;
    void followPath();
    void reportWriteFailure(const QString &reason);
    void reportFull();

    // What is known of the file's lines, made to agree with the lines it holds: kept when they
    // are the lines it knows, else learnt again (every line no one's) and the waiting lines
    // admitted anew.
    void sync(const QList<QByteArrayView> &lines);
    bool agrees(const QList<QByteArrayView> &lines) const;
    void learn(const QList<QByteArrayView> &lines);
    void admitWaitingAgain();
    void rebuildHolders();
    void addLines(const QString &sender, int count);
    bool isFull() const;
    // Takes a line into the waiting lines; when the file is full only in the place of another
    // sender's line. False when it is left out.
    bool admit(const QByteArray &bytes, const QString &sender);
    bool takeWaitingLineOf(const QString &sender);
    // Writes the file anew without its first dropFirst lines and the replaced ones, the waiting
    // lines at its end.
    bool rewrite(int dropFirst);
    void rewriteWhenDue();

    QString m_path;
    Clock m_clock;
    MonotonicClock m_monotonicClock;
    int m_fd = -1;
    QDate m_day;
    QHash<QString, int> m_linesToday;
    qint64 m_leftOutBySender = 0;
    qint64 m_leftOutByFile = 0;
    qint64 m_replacedLines = 0;
    bool m_senderReported = false;
    bool m_fileReported = false;
    bool m_replaceReported = false;
    bool m_failing = false;

    // The open file, and the file the model was last made to agree with.
    dev_t m_openDevice = 0;
    ino_t m_openInode = 0;
    bool m_synced = false;
    dev_t m_syncedDevice = 0;
    ino_t m_syncedInode = 0;
    qint64 m_syncedSize = -1;
    qint64 m_lastPathCheck = 0;
    bool m_rewritten = false;
    qint64 m_lastRewrite = 0;
    QTimer m_rewriteTimer;

    QList<FileLine> m_fileLines;
    int m_replacedInFile = 0;
    QList<WaitingLine> m_waiting;
    QHash<QString, Holder> m_holders;
    std::map<Weight, QString> m_weights; // senders that may lose a line, lightest first
    quint64 m_nextOrder = 1;
};
