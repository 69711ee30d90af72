#pragma once

// Reads a test script from its file's bytes (UTF-8). One directive per line,
// "#" at the start of a line for a comment, blank lines free; docs/scripts.md
// describes every directive.

#include "script/script.h"

#include <QByteArrayView>
#include <QString>

struct ScriptParseResult
{
    Script script;
    // Empty when the whole file was read; else what was expected at
    // errorLine (1 is the first line) and nothing of the script is valid.
    QString error;
    int errorLine = 0;
    bool ok() const { return error.isEmpty(); }
};

ScriptParseResult ParseScript(QByteArrayView fileBytes);
