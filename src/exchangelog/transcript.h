#pragma once

// The log's entries as text for people: the request in "~" notation, and a
// plain-text transcript of chosen entries for a report.

#include "exchangelog/exchangelog.h"

#include <QList>
#include <QString>

// The request in "~" notation with its closing NULs; zero padding beyond
// them is told as a count. maxChars > 0 cuts the text there with "…".
QString RequestNotation(const ExchangeEntry &entry, qsizetype maxChars = -1);

// One entry's figures on one line: bytes written, times, answer size.
QString FiguresText(const ExchangeEntry &entry);

// The entries at the given indexes, oldest first: a head line, the whole
// request, the figures and every answer line held (or what the log's bound
// dropped). UTF-8 text, lines ended by "\n".
QByteArray Transcript(const ExchangeLog &log, const QList<qsizetype> &indexes);
