#include "ycht/ychtprotocol.h"

#include "core/ansi.h"

namespace Ycht {

namespace {

// Age, sex, location and flags, all unknown; single bytes, which a client never reports as a
// user.
const QByteArray EntryAttributes = QByteArrayLiteral("\x02"
                                                     "0\x02"
                                                     "\x02"
                                                     "\x02"
                                                     "0");

} // namespace

QByteArray userEntry(const QString &name)
{
    return Ansi::toBytes(name) + EntryAttributes;
}

QByteArray userList(const QStringList &names)
{
    QByteArray list;
    for (const QString &name : names) {
        if (!list.isEmpty())
            list += UserListSeparator;
        list += userEntry(name);
    }
    return list;
}

QList<QByteArray> userListNames(const QByteArray &list)
{
    QList<QByteArray> names;
    const QList<QByteArray> pieces = list.split(UserListSeparator);
    for (qsizetype i = 0; i < pieces.size(); i += UserEntryPieces)
        names.append(pieces[i]);
    return names;
}

} // namespace Ycht
