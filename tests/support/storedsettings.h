#pragma once

#include "settings/schema.h"

#include <QMap>
#include <QStringList>

// Settings keys as "Section/Key", with their stored texts.
using StoredKeys = QMap<QString, QString>;

inline void storeKeys(const StoredKeys &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QStringList parts = it.key().split(QLatin1Char('/'));
        modSettings::WriteSetting(parts.at(0), parts.at(1), it.value());
    }
}

// The operator's keys with their built-in texts, as a first start stores them.
inline StoredKeys builtInKeys()
{
    StoredKeys out;
    for (const auto &s : modSettings::BuiltInSettings)
        out.insert(QStringLiteral("%1/%2").arg(QLatin1String(s.section), QLatin1String(s.key)),
            QString::fromLatin1(s.text));
    return out;
}

// Stores the built-in texts, some keys replaced.
inline void storeBuiltIn(const StoredKeys &replaced = {})
{
    StoredKeys values = builtInKeys();
    for (auto it = replaced.cbegin(); it != replaced.cend(); ++it)
        values.insert(it.key(), it.value());
    storeKeys(values);
}

// The operator's keys as the store holds them now.
inline StoredKeys storedKeys()
{
    StoredKeys out;
    for (const QString &key : builtInKeys().keys()) {
        const QStringList parts = key.split(QLatin1Char('/'));
        out.insert(key, modSettings::ReadSetting(parts.at(0), parts.at(1)));
    }
    return out;
}
