#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// Who may log in. Open: any valid user name with a non-empty password (the demo's mode).
// From a file: only the listed "user:password" lines.
class Accounts
{
public:
    Accounts() = default;

    // Blank lines and lines starting with '#' are skipped; a malformed line is an error.
    static bool load(const QString &path, Accounts *accounts, QString *error);
    static Accounts fromLines(
        const QList<QByteArray> &lines, QString *error = nullptr, bool *ok = nullptr);

    bool isOpen() const { return m_open; }
    int size() const { return int(m_passwords.size()); }
    bool contains(const QString &userKey) const { return m_passwords.contains(userKey); }
    bool accepts(const QByteArray &user, const QByteArray &password) const;

private:
    bool m_open = true;
    QHash<QString, QByteArray> m_passwords;
};
