/*
 * Decides whether a user name and password may log in. load reads a file and passes its lines to
 * fromLines, which turns valid "user:password" lines into a hash keyed by each user's name key and
 * switches off open mode. accepts first requires a valid name and a non-empty password. In open
 * mode it then lets anyone through; otherwise it compares the stored password with sameBytes. A
 * default-constructed Accounts stays open.
 */
#include "server/accounts.h"

#include "core/ansi.h"
#include "server/serverwire.h"

#include <QFile>

namespace {

// Takes as long for a wrong first byte as for a wrong last one.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Every differing bit is OR'd in and the loop never stops early, so diff stays zero only when
    // all bytes match.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

} // namespace

bool Accounts::load(const QString &path, Accounts *accounts, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error
            = QStringLiteral("cannot read the accounts file %1: %2").arg(path, file.errorString());
        return false;
    }
    bool ok = false;
    QString lineError;
    *accounts = fromLines(file.readAll().split('\n'), &lineError, &ok);
    if (!ok)
        *error = QStringLiteral("%1: %2").arg(path, lineError);
    return ok;
}

Accounts Accounts::fromLines(const QList<QByteArray> &lines, QString *error, bool *ok)
{
    Accounts accounts;
    // Any parsed list, even an empty one, gives a closed set; with no valid line, accepts refuses
    // everyone.
    accounts.m_open = false;
    if (ok)
        *ok = true;
    int number = 0;
    for (QByteArray line : lines) {
        ++number;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith('#'))
            continue;
        const qsizetype colon = line.indexOf(':');
        // Only the first colon splits, so "ann:a:b" gives password "a:b"; a line without a colon
        // gets an empty password and is rejected.
        const QByteArray user = colon < 0 ? line : line.left(colon);
        const QByteArray password = colon < 0 ? QByteArray() : line.mid(colon + 1);
        if (!ServerWire::isValidUserName(user) || password.isEmpty()) {
            // The line may hold a password: name the line, never its text.
            if (error)
                *error = QStringLiteral("line %1 is not a valid user:password line").arg(number);
            if (ok)
                *ok = false;
            // Parsing goes on, so error ends up naming the last bad line.
            continue;
        }
        // A repeated user overwrites the earlier password: the last line wins.
        accounts.m_passwords.insert(ServerWire::nameKey(Ansi::toText(user)), password);
    }
    return accounts;
}

bool Accounts::accepts(const QByteArray &user, const QByteArray &password) const
{
    if (!ServerWire::isValidUserName(user) || password.isEmpty())
        return false;
    if (m_open)
        return true;
    const auto it = m_passwords.constFind(ServerWire::nameKey(Ansi::toText(user)));
    return it != m_passwords.cend() && sameBytes(*it, password);
}
