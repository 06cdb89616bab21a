#pragma once

#include "server/serversettings.h"

#include <QString>

class QCommandLineParser;

struct YchtdOptions
{
    ServerSettings server;
    ChatterSettings chatters;
};

// The command line of ychtd.
void addYchtdOptions(QCommandLineParser *parser);
// Reads the parsed options, and the files they name; a bad value gives an error text.
bool readYchtdOptions(const QCommandLineParser &parser, YchtdOptions *options, QString *error);

// "login 127.0.0.1:8080": the leg, the address ([v6] in brackets) and the port it really got.
QString listenerLine(const QString &leg, const QHostAddress &address, quint16 port);
