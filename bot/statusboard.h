#pragma once

#include <QObject>
#include <QString>
#include <QTime>

#include <functional>
#include <optional>

// What the bot shows of itself: the title, the status line, the Start/Stop and mode captions,
// the four boxes of the status page and the time of day as the window shows it. The window,
// the console and any other view read it through its getters and signals; the bot and its
// parts write it (the parts only the status line, through sink()).
class StatusBoard : public QObject
{
    Q_OBJECT

public:
    // One status line written.
    using Sink = std::function<void(const QString &)>;

    static const QString ProductTitle; // "Natterly 2.00"
    static const QString StartCaption; // "Start Bot"
    static const QString StopCaption; // "Stop Bot"

    // timeOfDay: the local time of day (null: the clock's).
    explicit StatusBoard(std::function<QTime()> timeOfDay = {}, QObject *parent = nullptr);

    QString title() const { return m_title; }
    QString statusLine() const { return m_statusLine; }
    QString startStopCaption() const;
    QString modeButtonCaption() const;
    // The counters of the status page: empty until the first start, then a number.
    QString messageSentText() const;
    QString messageReceivedText() const;
    QString roomChangeText() const { return m_roomChange; }
    QString sentAtText() const { return m_sentAt; }
    // The time of day in the system's time format, without its time zone.
    QString timeText() const;

    // The status line: the text of the latest call alone.
    void AddLog(const QString &text);
    // Writes the status line, for the parts.
    Sink sink();

    // The title: "Natterly 2.00 ( state )".
    void showState(const QString &state);
    void showRunning(bool running);
    void showMode(int mode);
    // A start: both counters back to 0.
    void resetCounters();
    // A post's turn, counted whether or not there was anything to post, at the time of day.
    void countPost();
    // A room change, at the time of day.
    void countRoomChange();

Q_SIGNALS:
    void titleChanged(const QString &title);
    void statusLineChanged(const QString &text);
    void runningChanged(bool running);
    void modeChanged(int mode);
    // One of the four boxes of the status page changed.
    void statusFieldsChanged();

private:
    std::function<QTime()> m_timeOfDay;
    QString m_title;
    QString m_statusLine;
    bool m_running = false;
    int m_mode = 1;
    std::optional<qint64> m_messagesSent;
    std::optional<qint64> m_messagesReceived;
    QString m_roomChange;
    QString m_sentAt;
    // timeText's format, and its last text with the time it shows.
    mutable QString m_timeFormat;
    mutable bool m_timeFormatShowsMs = false;
    mutable QTime m_timeTextOf;
    mutable QString m_timeText;
};
