#pragma once

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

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
// when the window's log drops its oldest lines or the program ends. A line is written when its
// line break arrives; blank lines are left out. A line that cannot be written is lost and
// reported once through writeFailed; the next line tries again, and a failure after a written
// line is reported again.
class Transcript : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    // The setting that turns the transcript off: "Transcript" in section "General", "0" off.
    static const QString SettingKey;

    // clock gives the local date and time; without one, the system's.
    explicit Transcript(const QString &folder, Clock clock = Clock(), QObject *parent = nullptr);
    ~Transcript() override;

    // The stored settings leave the transcript on: the key is absent or not a false value.
    static bool enabledInSettings();
    static QString fileNameFor(const QDate &date);

    // Takes each piece the log appends from now on.
    void follow(ChatLog *log);
    void addText(const QString &text);
    void writeLine(const QString &line);
    // Writes the unfinished line, if there is one, and closes the file.
    void close();

    QString folder() const { return m_folder; }
    // The file of the clock's present day.
    QString filePath() const;
    // The last line could not be written.
    bool isFailing() const { return m_failing; }

Q_SIGNALS:
    // "Transcript: cannot write FILE: REASON".
    void writeFailed(const QString &message);

private:
    QDateTime now() const;
    bool openFor(const QDate &date);
    void fail(const QString &reason);

    QString m_folder;
    Clock m_clock;
    ChatLines m_lines;
    QFile m_file;
    QDate m_fileDate;
    bool m_failing = false;
};
