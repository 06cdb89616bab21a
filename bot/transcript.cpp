#include "bot/transcript.h"

#include "bot/chatlog.h"
#include "settings/schema.h"

#include <QDir>

namespace {

const QString LineBreak = QStringLiteral("\r\n");

} // namespace

QStringList ChatLines::add(const QString &text)
{
    m_pending += text;
    QStringList lines;
    qsizetype start = 0;
    qsizetype end;
    while ((end = m_pending.indexOf(LineBreak, start)) >= 0) {
        lines.append(m_pending.mid(start, end - start));
        start = end + LineBreak.size();
    }
    m_pending.remove(0, start);
    return lines;
}

QString ChatLines::takePending()
{
    QString pending;
    pending.swap(m_pending);
    return pending;
}

QString plainLine(const QString &line)
{
    return ChatLog::oneLine(line);
}

const QString Transcript::SettingKey = modSettings::name(modSettings::Key::Transcript);

Transcript::Transcript(const QString &folder, Clock clock, QObject *parent)
    : QObject(parent)
    , m_folder(folder)
    , m_clock(std::move(clock))
{ }

Transcript::~Transcript()
{
    close();
}

bool Transcript::enabledInSettings()
{
    return modSettings::value<bool>(modSettings::Key::Transcript);
}

QString Transcript::fileNameFor(const QDate &date)
{
    return QStringLiteral("transcript-") + date.toString(QStringLiteral("yyyy-MM-dd"))
        + QStringLiteral(".txt");
}

void Transcript::follow(ChatLog *log)
{
    connect(log, &ChatLog::appended, this, [this](const ChatPiece &piece) { addText(piece.text); });
}

void Transcript::addText(const QString &text)
{
    const QStringList lines = m_lines.add(text);
    for (const QString &line : lines)
        writeLine(line);
}

QString Transcript::filePath() const
{
    return m_folder + QLatin1Char('/') + fileNameFor(now().date());
}

QDateTime Transcript::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

void Transcript::writeLine(const QString &line)
{
    const QString text = plainLine(line);
    if (text.trimmed().isEmpty())
        return;
    const QDateTime stamp = now();
    if (!openFor(stamp.date()))
        return;

    const QByteArray bytes
        = (stamp.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + text + QLatin1Char('\n'))
              .toUtf8();
    if (m_file.write(bytes) != bytes.size()) {
        fail(m_file.errorString());
        // Opened afresh for the next line, which may find room again.
        m_file.close();
        return;
    }
    m_failing = false;
}

void Transcript::close()
{
    const QString pending = m_lines.takePending();
    if (!pending.isEmpty())
        writeLine(pending);
    m_file.close();
}

bool Transcript::openFor(const QDate &date)
{
    if (m_file.isOpen() && m_fileDate == date)
        return true;
    m_file.close();
    QDir().mkpath(m_folder);
    m_file.setFileName(m_folder + QLatin1Char('/') + fileNameFor(date));
    // Unbuffered: each line reaches the file, or fails, as it is written.
    if (!m_file.open(QIODevice::Append | QIODevice::Text | QIODevice::Unbuffered)) {
        fail(m_file.errorString());
        return false;
    }
    m_fileDate = date;
    return true;
}

void Transcript::fail(const QString &reason)
{
    if (m_failing)
        return;
    m_failing = true;
    Q_EMIT writeFailed(QStringLiteral("Transcript: cannot write %1: %2")
                           .arg(QDir::toNativeSeparators(m_file.fileName()), reason));
}
