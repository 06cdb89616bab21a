#pragma once

#include "core/outputbuffer.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <sys/types.h>

class ChatLog;

// Cuts the chat log's pieces into whole lines: a line is complete once its "\r\n" has come.
class ChatLines
{
public:
    // The lines the text completes, without their line breaks.
    QStringList add(const QString &text);
    // What came after the last line break; it is forgotten.
    QString takePending();

private:
    QString m_pending;
};

// One chat log line as one line of plain text: line breaks and the other control characters in
// it become blanks, so that it neither breaks a line nor steers a terminal.
QString plainLine(const QString &line);

// Every line of the chat log, with the date and time it was written, appended to a plain-text
// file in a folder: one file a day ("transcript-2026-12-17.txt", UTF-8), so that nothing is lost
// when the window's log drops its oldest lines or the program ends. A line is taken when its
// line break arrives; blank lines are left out. Lines wait in a buffer that is written when the
// event loop is idle, when it fills, on close and on a crash; a write that fails leaves no part
// of a line in the file. A line that cannot be written is lost and reported once through
// writeFailed, with the system's reason; the next line tries again, and a failure after a
// written line is reported again.
//
// Bounded: a day's file takes at most dailyLimit() bytes; the lines beyond are counted, not
// written, and one line at the day's end (the first line of the next day, or the close) says how
// many; limitReached reports the bound once a day. Transcripts older than keepDays() days are
// removed when a day's file is opened.
//
// Before the lines that wait are written, at most once a second by the clock, the path is looked
// at: when it no longer names the open file (it was deleted, or moved away and replaced), the
// file at the path is opened, or made, and the lines go there.
class Transcript : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    // The settings, in section "General": "Transcript" ("0" turns it off), "TranscriptMaxMiB"
    // (the bound of a day's file, 0 none) and "TranscriptKeepDays" (0 keeps every file).
    static const QString SettingKey;
    static const QString MaxMiBKey;
    static const QString KeepDaysKey;
    static constexpr int DefaultMaxMiB = 64;
    static constexpr int DefaultKeepDays = 30;
    static constexpr qsizetype BufferSize = 64 * 1024;
    static constexpr int PathCheckIntervalMs = 1000;

    struct Settings
    {
        bool enabled = true;
        int maxMiB = DefaultMaxMiB;
        int keepDays = DefaultKeepDays;
    };
    // A key that is absent or not a whole number from 0 up keeps its default.
    static Settings settingsFromStore();

    // clock gives the local date and time; without one, the system's.
    explicit Transcript(const QString &folder, Clock clock = Clock(), QObject *parent = nullptr);
    ~Transcript() override;

    // The stored settings leave the transcript on: the key is absent or not a false value.
    static bool enabledInSettings();
    static QString fileNameFor(const QDate &date);

    void apply(const Settings &settings);
    qint64 dailyLimit() const { return m_dailyLimit; }
    void setDailyLimit(qint64 bytes) { m_dailyLimit = qMax<qint64>(0, bytes); }
    int keepDays() const { return m_keepDays; }
    void setKeepDays(int days) { m_keepDays = qMax(0, days); }

    // Takes each piece the log appends from now on.
    void follow(ChatLog *log);
    void addText(const QString &text);
    void writeLine(const QString &line);
    // Writes the lines that wait.
    void flush();
    // Writes the unfinished line, if there is one, and what waits, says what the day's bound
    // left out, and closes the file.
    void close();

    QString folder() const { return m_folder; }
    // The file of the clock's present day.
    QString filePath() const;
    // The last line could not be written.
    bool isFailing() const { return m_failing; }
    // Lines of the present day left out by the bound.
    qint64 leftOutLines() const { return m_leftOutLines; }

Q_SIGNALS:
    // "Transcript: cannot write FILE: REASON".
    void writeFailed(const QString &message);
    // "Transcript: the day's 64 MiB are written: further lines today are counted, not written".
    void limitReached(const QString &message);

private:
    QDateTime now() const;
    bool openFor(const QDate &date);
    // Opens the day's file again when the path no longer names the open one.
    void followPath();
    void closeFile();
    void writeLeftOutLine(const QDateTime &stamp);
    bool writeOut(const char *data, qsizetype size);
    void removeOldFiles(const QDate &today);
    void fail(const QString &reason);

    QString m_folder;
    Clock m_clock;
    ChatLines m_lines;
    OutputBuffer m_buffer;
    QTimer m_latest;
    QString m_fileName;
    QDate m_fileDate;
    int m_fd = -1;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    qint64 m_lastPathCheck = 0;
    qint64 m_dayBytes = 0;
    qint64 m_dailyLimit = qint64(DefaultMaxMiB) * 1024 * 1024;
    int m_keepDays = DefaultKeepDays;
    qint64 m_leftOutLines = 0;
    qint64 m_leftOutBytes = 0;
    bool m_failing = false;
    bool m_idleFlush = false;
};
