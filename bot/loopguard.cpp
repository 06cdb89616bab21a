/*
 * Watches each chat partner, keyed by case-folded name, for a loop with another bot. received
 * counts messages that arrive soon after a reply, and messages that repeat a remembered reply, and
 * pauses the partner when either run is long enough. replied records the reply's time and hash.
 * Active partners are listed by last contact and paused ones by pause order, so expire and trim
 * only drop from the front.
 */
#include "bot/loopguard.h"

#include <algorithm>

LoopGuard::LoopGuard(Clock clock)
    : m_clock(std::move(clock))
{ }

LoopGuard::Verdict LoopGuard::received(const QString &user, const QString &text)
{
    const qint64 nowMs = m_clock();
    expire(nowMs);
    const QString key = user.toCaseFolded();
    Partner &p = touch(key, nowMs);
    if (p.paused)
        return Paused;

    // A message counts as quick only if the bot replied since the previous message; clearing
    // replied below keeps a second message after one reply from counting.
    const bool quick = p.replied && nowMs - p.repliedMs <= QuickMs;
    p.quickRun = quick ? p.quickRun + 1 : 0;
    const size_t hash = echoHash(text);
    // A hash of 0 marks text with fewer than two words, which never counts as an echo.
    const bool echo
        = hash != 0 && std::find(p.replies.begin(), p.replies.end(), hash) != p.replies.end();
    p.echoRun = echo ? p.echoRun + 1 : 0;
    p.replied = false;

    if (p.quickRun < QuickRun && p.echoRun < EchoRun)
        return Answer;
    pause(key, p, nowMs);
    return PauseNow;
}

void LoopGuard::replied(const QString &user, const QString &reply)
{
    const qint64 nowMs = m_clock();
    expire(nowMs);
    Partner &p = touch(user.toCaseFolded(), nowMs);
    if (p.paused)
        return;
    p.replied = true;
    p.repliedMs = nowMs;
    if (const size_t hash = echoHash(reply)) {
        // The last RememberedReplies reply hashes are kept in a ring, with the oldest overwritten.
        p.replies[size_t(p.nextReply)] = hash;
        p.nextReply = (p.nextReply + 1) % RememberedReplies;
    }
}

bool LoopGuard::isPaused(const QString &user) const
{
    const auto it = m_partners.find(user.toCaseFolded());
    // The time is checked here as well, because a pause that has run out stays in the map until
    // the next received or replied call expires it.
    return it != m_partners.end() && it->second.paused && m_clock() < it->second.pausedUntilMs;
}

void LoopGuard::setBounds(int partners, int paused)
{
    m_bound = std::max(1, partners);
    m_pausedBound = std::max(1, paused);
    trim();
}

QString LoopGuard::pausedText(const QString &user)
{
    return QStringLiteral("Conversation with %1 paused for %2 minutes: it looks like another bot")
        .arg(user, QString::number(PauseMs / 60000));
}

LoopGuard::Partner &LoopGuard::touch(const QString &key, qint64 nowMs)
{
    auto it = m_partners.find(key);
    if (it == m_partners.end()) {
        it = m_partners.emplace(key, Partner()).first;
        it->second.place = m_active.insert(m_active.end(), key);
    } else if (!it->second.paused) {
        m_active.splice(m_active.end(), m_active, it->second.place);
    }
    it->second.lastMs = nowMs;
    Partner &p = it->second; // the map keeps references through erasing others
    trim();
    return p;
}

void LoopGuard::pause(const QString &key, Partner &partner, qint64 nowMs)
{
    // Moves the key from the active list to the end of the paused list; since every pause lasts
    // PauseMs, the front of that list ends first.
    m_active.erase(partner.place);
    partner = Partner();
    partner.lastMs = nowMs;
    partner.paused = true;
    partner.pausedUntilMs = nowMs + PauseMs;
    partner.place = m_paused.insert(m_paused.end(), key);
    trim();
}

void LoopGuard::expire(qint64 nowMs)
{
    while (!m_paused.empty() && m_partners.at(m_paused.front()).pausedUntilMs <= nowMs)
        forget(m_paused);
    while (!m_active.empty() && nowMs - m_partners.at(m_active.front()).lastMs >= ForgetMs)
        forget(m_active);
}

void LoopGuard::trim()
{
    // The partner just touched stands last, and each bound is at least one: it stays.
    while (int(m_active.size()) > m_bound)
        forget(m_active);
    while (int(m_paused.size()) > m_pausedBound)
        forget(m_paused);
}

void LoopGuard::forget(std::list<QString> &order)
{
    m_partners.erase(order.front());
    order.pop_front();
}

size_t LoopGuard::echoHash(const QString &text)
{
    // Letters and digits in words, case folded: what a message keeps of a reply through any
    // cleaning on the way.
    QString words;
    words.reserve(text.size());
    bool blank = false;
    for (const QChar c : text) {
        if (c.isLetterOrNumber()) {
            if (blank && !words.isEmpty())
                words += QLatin1Char(' ');
            blank = false;
            words += c.toCaseFolded();
        } else {
            blank = blank || c.isSpace();
        }
    }
    // Example: "Hi,there" has no space, folds to one word and gives 0, while "Hi there!" becomes
    // "hi there" and is hashed. A real hash of 0 becomes 1, so 0 keeps meaning none.
    if (!words.contains(QLatin1Char(' ')))
        return 0;
    const size_t hash = qHash(words, size_t(0));
    return hash == 0 ? 1 : hash;
}
