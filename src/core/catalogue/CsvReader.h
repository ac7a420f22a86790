#pragma once

#include <QList>
#include <QStringList>

// Parses CSV text as RFC 4180 writes it: fields separated by commas, records by CR LF or LF,
// a field in double quotes may hold commas, line breaks and doubled quotes.
// A final empty line is not a record.
QList<QStringList> ParseCsv(const QString &text);
