// Test scripts: any file parses without a crash or a hang; a script that
// parses prints as text that parses back to the same script and prints the
// same again; any bytes written in the text notation read back unchanged.

#include "fuzzcheck.h"
#include "script/scriptparser.h"
#include "script/scriptprinter.h"
#include "script/scripttext.h"

#include <cstdint>

namespace {

void CheckScript(QByteArrayView input)
{
    const ScriptParseResult parsed = ParseScript(input);
    if (!parsed.ok()) {
        FUZZ_CHECK(parsed.errorLine >= 1);
        FUZZ_CHECK(parsed.script.steps.isEmpty());
        return;
    }
    FUZZ_CHECK(parsed.script.lines.size() == parsed.script.steps.size());
    const QString printed = PrintScript(parsed.script);
    const ScriptParseResult again = ParseScript(printed.toUtf8());
    if (!again.ok())
        std::fprintf(stderr, "reparse failed at %d: %s\n", again.errorLine,
                     qPrintable(again.error));
    FUZZ_CHECK(again.ok());
    FUZZ_CHECK(again.script == parsed.script);
    FUZZ_CHECK(PrintScript(again.script) == printed);
}

void CheckNotation(QByteArrayView bytes)
{
    ScriptText text;
    QString error;
    FUZZ_CHECK(ParseScriptText(PrintWireBytes(bytes), text, error));
    FUZZ_CHECK(FillText(text, {}) == bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char *>(data), qsizetype(size));
    CheckScript(input);
    CheckNotation(input);
    return 0;
}
