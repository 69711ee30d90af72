#pragma once

// fareprobe-send --test: runs test scripts against a fare server, each file
// on a connection of its own, and reports each request's verdict.

#include "script/scriptcheck.h"
#include "script/scriptparser.h"
#include "sendoptions.h"

#include <QString>

#include <cstdio>

namespace SendExit {
// Besides the codes of sendrun.h: a check of a script failed.
enum : int { CheckFailed = 4 };
} // namespace SendExit

// One check that failed, or a capture that found nothing, or what kept the
// request from being judged (the connection, an incomplete answer).
struct RequestFailure
{
    QString check; // as written in the script
    CheckOutcome outcome;
};

struct RequestResult
{
    int line = 0;    // of the send in its file
    QString request; // in "~" notation, cut
    double elapsedMs = 0;
    enum class Verdict { Passed, Failed, Error, NotRun } verdict = Verdict::NotRun;
    QList<RequestFailure> failures;
    ScriptAnswer answer;
};

struct FileResult
{
    QString path;
    QList<RequestResult> requests;
    double totalMs = 0;
    int status = 0; // the exit status this file alone would give
};

struct ScriptFile
{
    QString path;
    Script script;
};

// Reads every file; on the first that cannot be read or parsed, returns
// false with "file:line: what was expected" in error.
bool LoadScripts(const QStringList &paths, QList<ScriptFile> &files, QString &error);

// Runs one file on a connection of its own, printing each request's verdict
// as it is reached.
FileResult RunScriptFile(const ScriptFile &file, const SendOptions &options, std::FILE *out);

// The more serious of two statuses: a failed connection, then an incomplete
// answer, then a failed check.
int WorseStatus(int a, int b);

// Runs the files of the options and writes the JUnit report if asked for.
int RunScripts(const SendOptions &options, std::FILE *out, std::FILE *err);
