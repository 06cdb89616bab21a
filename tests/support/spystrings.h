#pragma once

#include <QSignalSpy>
#include <QStringList>

// One argument of each signal a spy recorded, as text, in the order they came: the first by
// default.
inline QStringList spyStrings(const QSignalSpy &spy, int argument = 0)
{
    QStringList out;
    for (const QList<QVariant> &args : spy)
        out.append(args.at(argument).toString());
    return out;
}
