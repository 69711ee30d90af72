#pragma once

// The notation of request and answer texts in a script: the console's "~"
// for NUL, a few backslash escapes so every byte can be written, {{name}} for
// a captured value, and every other character mapped to its byte through the
// Windows-1252 table of the wire.
//
//   ~  \0   a NUL byte        \~  a "~"        \\  a backslash
//   \{      a "{"             \xHH  the byte HH (two hex digits)
//   {{name}}  the value captured as name

#include "script/script.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Reads a text; on a fault returns false and says what is wrong in error.
bool ParseScriptText(QStringView text, ScriptText &out, QString &error);

// The text as the parser reads it back: escapes where a byte has no visible
// or unambiguous character (control bytes, "~", backslash, "{", blanks at
// either end).
QString PrintScriptText(const ScriptText &text);
QString PrintWireBytes(QByteArrayView bytes);

// Bytes with every place filled; a name without a value is returned in
// missing (and left out of the bytes).
QByteArray FillText(const ScriptText &text, const ScriptVariables &variables,
                    QString *missing = nullptr);

// A name may hold letters, digits and "_" and does not start with a digit.
bool IsScriptName(QStringView name);

// Bytes in the notation, cut to about maxChars characters with the full
// size said after the cut, for messages.
QString ShortWireText(QByteArrayView bytes, int maxChars = 100);
