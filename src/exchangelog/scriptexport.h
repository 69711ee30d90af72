#pragma once

// The log's requests as a test script for "fareprobe-send --test": each
// request repeated in order with its observed answer as the checks, so what
// an operator did by hand becomes a regression test.

#include "exchangelog/exchangelog.h"
#include "script/scriptrecorder.h"

#include <QList>
#include <QString>

struct ScriptExport
{
    QList<RecordedExchange> exchanges;
    // Requests left out: they never reached the server, or the log's bound
    // no longer holds their bytes.
    qsizetype writeFailed = 0;
    qsizetype requestsDropped = 0;
};

// The requests among the entries at the given indexes (oldest first);
// events only mark where a new connection began.
ScriptExport ExportExchanges(const ExchangeLog &log, const QList<qsizetype> &indexes);

// The script's text, with a comment saying what it came from and what was
// left out.
QString ExchangesScript(const ExchangeLog &log, const QList<qsizetype> &indexes);
